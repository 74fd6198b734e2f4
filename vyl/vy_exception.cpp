/*
 * Builds the log text of each exception: the dynamic class name from ClassNameOf, then the fields
 * that each class adds. Windows system-call exceptions also carry the system's message for their
 * code.
 */
#include "vyl/vy_exception.h"
#include "vyl/vy_utility.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace VyUtility {

std::string ClassNameOf(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, which std::free releases here; if demangling
    // fails, the mangled name from type_info is used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return std::string("class ") + (status == 0 && name ? name.get() : type.name());
}

} // namespace VyUtility

std::string VyException::Dump() const
{
    // typeid on *this gives the dynamic type, so a subclass without its own Dump still logs its
    // own name.
    return VyUtility::ClassNameOf(typeid(*this));
}

std::string VyInternalException::Dump() const
{
    return VyUtility::ClassNameOf(typeid(*this)) + " : " + fileName_ + "(" + std::to_string(line_) + ")";
}

std::string VySystemCallException::Dump() const
{
    return VyUtility::ClassNameOf(typeid(*this)) + " : " + fileName_ + "(" + std::to_string(line_) + ")," +
           functionName_ + "(" + std::to_string(errorNumber_) + ")";
}

std::string VyWindowsSystemCallException::GetErrorMessage() const
{
    return VyUtility::GetLastErrorMessage(static_cast<uint32_t>(GetErrorNumber()));
}

std::string VyWindowsSystemCallException::Dump() const
{
    return VySystemCallException::Dump() + "," + GetErrorMessage();
}

std::string VyFileAccessException::Dump() const
{
    return VyUtility::ClassNameOf(typeid(*this)) + " : " + path_ + "(errno = " + std::to_string(errorNumber_) + ")";
}

std::string VyInvalidOperationException::Dump() const
{
    return VyUtility::ClassNameOf(typeid(*this)) + " : " + VyUtility::ClassNameOf(GetCauseClass());
}

std::string VyInvalidFileTypeException::Dump() const
{
    return VyUtility::ClassNameOf(typeid(*this)) + " : " + path_;
}
