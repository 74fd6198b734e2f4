/*
 * Wraps a Win32 critical section: the constructor initializes it, the destructor deletes it, and
 * Execute holds it through a ScopedLock for one call.
 */
#include "vyl/vy_critical_section.h"

#include <cstring>

VyCriticalSection::VyCriticalSection()
{
    std::memset(&section_, 0, sizeof(section_));
    ::InitializeCriticalSection(&section_);
}

VyCriticalSection::~VyCriticalSection()
{
    ::DeleteCriticalSection(&section_);
}

void VyCriticalSection::Enter()
{
    ::EnterCriticalSection(&section_);
}

void VyCriticalSection::Leave()
{
    ::LeaveCriticalSection(&section_);
}

void VyCriticalSection::Execute(std::function<void()> function)
{
    // The ScopedLock's destructor calls Leave on return or on a throw.
    ScopedLock lock(*this);
    function();
}
