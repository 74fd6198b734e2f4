/*
 * Keeps one chart file's path and its parsed chart, and hands out a link that the destructor sets
 * to null so script instances holding it notice the entry is gone. The chart is parsed on demand:
 * bmson files go through the bmson converter, all others through the parser, and any failure
 * leaves an empty chart instead.
 */
#include "dialogs/entry.h"

#include "base/bms_data.h"
#include "base/parser.h"
#include "core/bmson_converter.h"
#include "core/converter.h"

namespace VELKARO {
namespace Mainstay {

Entry::Entry() : Entry(std::string()) {}

Entry::Entry(std::string path) : path_(std::move(path)), link_(std::make_shared<Entry*>(this)) {}

Entry::~Entry()
{
    *link_ = nullptr;
}

void Entry::ParseBmsData()
{
    try {
        if (Core::Converter::IsBmsonPath(path_)) {
            bmsData_ = Core::BmsonConverter().ConvertForWaveConvertFromFile(path_);
        } else {
            BL::Parser::Parser parser;
            parser.not_nesting_if_statement = true;
            bmsData_ = parser.Parse(path_);
        }
    } catch (...) {
        // The list shows what it can; the empty chart's level tells that the file failed.
        bmsData_.reset();
    }
    // Reached after a caught failure or a null result; the empty chart keeps the path and has
    // level 0.
    if (!bmsData_) {
        bmsData_ = std::make_shared<BL::BmsData>();
        bmsData_->path = path_;
        bmsData_->most_serious_error_level = 0;
    }
}

void Entry::ParseIfNeeded()
{
    if (!bmsData_) {
        ParseBmsData();
    }
}

} // namespace Mainstay
} // namespace VELKARO
