/*
 * Runs an object's Run on a new Win32 thread and tracks that thread through the handle and id
 * stored by Start. A handle_ of INVALID_HANDLE_VALUE means not started, and Start accepts only
 * that state. Wait, Terminate, IsFinished, GetExitCode and GetId call CheckStarted first and throw
 * in that state. ThreadProcedure receives this, so the object must outlive the thread; the
 * destructor only closes the handle. VyFunctionThread wraps a void function as a Run that returns
 * 0.
 */
#include "vyl/vy_thread.h"
#include "vyl/vy_exception.h"

#include <cerrno>
#include <typeinfo>

namespace {

// The run-time library here is glibc's, which has no _beginthreadex; CreateThread is what it
// would call. A failed start still reports as _beginthreadex does: its errno for the system code.
int ErrnoOfThreadCreation(DWORD errorCode)
{
    // Example: ERROR_OUTOFMEMORY gives ENOMEM, and any code not listed gives EAGAIN.
    switch (errorCode) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EAGAIN;
    }
}

} // namespace

VyThread::~VyThread()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle_);
    }
}

DWORD WINAPI VyThread::ThreadProcedure(LPVOID self)
{
    // Returning ends the thread with this exit code, as _endthreadex would.
    return static_cast<VyThread*>(self)->Run();
}

void VyThread::Start()
{
    if (handle_ != INVALID_HANDLE_VALUE) {
        throw VyInvalidOperationException(typeid(*this));
    }
    DWORD id = 0;
    // Flags of 0 start the thread at once, so Run may begin before handle_ and id_ are set. They
    // are stored only after CreateThread succeeds, so a failed Start leaves the object unstarted.
    HANDLE handle = ::CreateThread(nullptr, 0, &VyThread::ThreadProcedure, this, 0, &id);
    if (handle == nullptr) {
        throw VySystemCallException("_beginthreadex", ErrnoOfThreadCreation(::GetLastError()), "vy_thread", 56);
    }
    handle_ = handle;
    id_ = id;
}

void VyThread::CheckStarted()
{
    if (handle_ == INVALID_HANDLE_VALUE) {
        throw VyInvalidOperationException(typeid(*this));
    }
}

void VyThread::Wait()
{
    CheckStarted();
    // Any result other than the signalled state, including WAIT_FAILED, throws.
    if (::WaitForSingleObject(handle_, INFINITE) != WAIT_OBJECT_0) {
        throw VyWindowsSystemCallException("::WaitForSingleObject", ::GetLastError(), "vy_thread", 70);
    }
}

void VyThread::Terminate(uint32_t exitCode)
{
    CheckStarted();
    if (!::TerminateThread(handle_, exitCode)) {
        throw VyWindowsSystemCallException("::TerminateThread", ::GetLastError(), "vy_thread", 79);
    }
}

bool VyThread::IsFinished()
{
    CheckStarted();
    DWORD code = 0;
    if (!::GetExitCodeThread(handle_, &code)) {
        throw VyWindowsSystemCallException("::GetExitCodeThread", ::GetLastError(), "vy_thread", 92);
    }
    return code != STILL_ACTIVE;
}

uint32_t VyThread::GetExitCode()
{
    CheckStarted();
    DWORD code = 0;
    if (!::GetExitCodeThread(handle_, &code)) {
        throw VyWindowsSystemCallException("::GetExitCodeThread", ::GetLastError(), "vy_thread", 106);
    }
    // The exit code is given only once the thread has ended; while it still runs, this throws.
    if (code == STILL_ACTIVE) {
        throw VyInvalidOperationException(typeid(*this));
    }
    return code;
}

uint32_t VyThread::GetId()
{
    CheckStarted();
    return id_;
}

uint32_t VyThread::GetCurrentThreadId()
{
    return ::GetCurrentThreadId();
}

VyFunctionThread::VyFunctionThread(std::function<void()> function)
    : function_([function = std::move(function)]() -> uint32_t {
          function();
          return 0;
      })
{
}

uint32_t VyFunctionThread::Run()
{
    return function_();
}
