/*
 * Builds the dump and user texts of the internal and language exceptions, and reports to one
 * process-wide observer when a conversion exception that a script has seen is destroyed.
 */
#include "common/exception.h"
#include "common/string_table.h"
#include "common/utility.h"

#include <atomic>

namespace VELKARO {

namespace {
const char* const SourceName = "common\\exception";
// Atomic so that a store from SetDestructionObserver and loads in destructors on other threads do
// not race; null means no one is told.
std::atomic<ConvertException::DestructionObserver> destructionObserver{nullptr};
} // namespace

std::string InternalException::Dump() const
{
    return VyUtility::ClassNameOf(typeid(*this)) + " : " + fileName_ + "(" + std::to_string(line_) + ")";
}

std::string InternalException::GetMessage() const
{
    return Utility::Format(StringTable::Message::InternalError.GetString(), fileName_, line_);
}

std::string LanguageException::Dump() const
{
    return VyUtility::ClassNameOf(typeid(*this)) + " : " + language_;
}

std::string LanguageException::GetMessage() const
{
    // There is no loaded language library to take a text from, so asking for this message throws
    // an InternalException naming this source.
    throw InternalException(SourceName, 92);
}

ConvertException::~ConvertException()
{
    // Loaded once, so the null check and the call use the same observer even if another thread
    // replaces it in between.
    DestructionObserver observer = destructionObserver.load();
    if (scriptObject_ && observer) {
        // A destructor must not throw; the observer only clears a pointer.
        try {
            observer(*this, *scriptObject_);
        } catch (...) {
        }
    }
}

void ConvertException::SetDestructionObserver(DestructionObserver observer)
{
    destructionObserver.store(observer);
}

} // namespace VELKARO
