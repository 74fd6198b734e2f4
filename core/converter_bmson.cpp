// The bmson branch of the parse stage.
#include "core/converter.h"

#include "base/bms_data.h"
#include "base/bmson_parser.h"
#include "base/chart_convert_exception.h"
#include "common/file_convert_exception.h"
#include "core/bmson_converter.h"

namespace VELKARO {
namespace Core {

std::shared_ptr<BL::BmsData> Converter::ReadBmsonChart(const std::string& path)
{
    // Both kinds of error are level 1; when the abort settings let the report return, there is
    // still no chart to go on with.
    std::shared_ptr<BL::Bmson::BmsonData> document;
    try {
        document = BL::Bmson::Parser().Parse(path);
    } catch (const BL::Bmson::BmsonDescriptionException& error) {
        ReportBmsonDescriptionError(error);
        throw AbortController{error.GetMessage()};
    }
    try {
        BmsonConverter converter;
        // Growing bars are watched as the BMS parser watches expanding channels.
        converter.bar_growing_callback = [this](uint32_t resolution) {
            uint32_t size = 0;
            if (UsedMemoryExceeded(size)) {
                throw BmsonUsedMemoryExceededLimitException(size, resolution);
            }
        };
        auto chart = converter.ConvertForWaveConvert(*document, ResolutionLimit());
        chart->path = path;
        return chart;
    } catch (const BmsonException& error) {
        ReportError(error.Clone(), callbacks.bmson_exception_callback);
        throw AbortController{error.GetMessage()};
    }
}

void Converter::ReportBmsonDescriptionError(const BL::Bmson::BmsonDescriptionException& error)
{
    ReportError(std::make_shared<ConvertBmsonDescriptionException>(error),
                callbacks.convert_bmson_description_exception_callback);
}

} // namespace Core
} // namespace VELKARO
