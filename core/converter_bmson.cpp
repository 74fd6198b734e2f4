// The bmson branch of the parse stage.
#include "core/converter.h"

#include "base/bms_data.h"
#include "base/parse_exception.h"
#include "vyl/vy_exception.h"

#include <cerrno>

namespace VELKARO::Core {

std::shared_ptr<BL::BmsData> Converter::ReadBmsonChart(const std::string& path)
{
    // The bmson reader and its conversion to the chart model plug in here; until then a bmson
    // chart is one that this converter cannot read.
    throw BL::Parser::FileAccessException(VyFileAccessException(path, ENOSYS));
}

} // namespace VELKARO::Core
