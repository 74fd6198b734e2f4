// What the WAV and Ogg Vorbis writers share: the samples in file order, block by block, and the
// stop request asked between the blocks.
#pragma once

#include "core/output_stream.h"
#include "core/wave.h"
#include "common/file_convert_exception.h"
#include "vyl/vy_path.h"

#include <algorithm>
#include <cerrno>
#include <string>

namespace VELKARO {
namespace Core {

// Thrown between two blocks of a write that the caller asked to stop; never leaves the writer.
struct WriteStopped {};

inline void CheckStopRequest(const Wave::StopRequest& stop)
{
    if (stop && stop()) {
        throw WriteStopped{};
    }
}

// Visits every sample from the first index to the last in runs of at most `most` samples.
template <class Visit>
void ForEachRunInOrder(const SampleVector& negative, const SampleVector& positive, size_t most,
                       Visit visit)
{
    SampleVector reversed;
    for (size_t end = negative.size(); end > 0;) {
        const size_t count = std::min(most, end);
        reversed.assign(negative.rend() - end, negative.rend() - end + count);
        visit(reversed.data(), count);
        end -= count;
    }
    for (size_t begin = 0; begin < positive.size(); begin += most) {
        visit(positive.data() + begin, std::min(most, positive.size() - begin));
    }
}

// Runs write, which puts the wave into out, and completes the file; a stop asked for during the
// write or after it drops the file instead, and the result is false.
template <class Write>
bool WriteUnlessStopped(OutputStream& out, const Wave::StopRequest& stop, Write write)
{
    try {
        write();
        CheckStopRequest(stop);
    } catch (const WriteStopped&) {
        out.Discard();
        return false;
    }
    out.Close();
    return true;
}

// The path functions that choose an output's name (a free name, the folder to make) take no
// longer path: written anyway, it could replace a file that they did not see.
inline void RefuseTooLongPath(const std::string& path)
{
    if (VyPath::IsTooLong(path)) {
        throw AudioFileOpenException(path, ENAMETOOLONG);
    }
}

} // namespace Core
} // namespace VELKARO
