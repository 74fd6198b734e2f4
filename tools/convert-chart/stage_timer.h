// Measures the seven stages of a conversion through the converter's stage callbacks.
#pragma once

#include "core/converter.h"

#include <array>
#include <chrono>
#include <functional>
#include <string>

class StageTimer {
public:
    // StageCount sizes the name, start-time and duration arrays; stages are numbered 0 to 6 in the
    // order Names lists them.
    static constexpr int StageCount = 7;
    static constexpr std::array<const char*, StageCount> Names = {
        "Initialize", "Parse", "ReadAudioFiles", "MixinWaves", "AffectWave", "OutputToFile", "Finalize"};

    // Binds the before and after callbacks of every stage; each finished stage is passed to
    // onStageEnd with its time in seconds.
    void Bind(VELKARO::Core::Converter& converter, std::function<void(int stage, double seconds)> onStageEnd = {})
    {
        // Stored before the callbacks are bound; when it is left empty, each after-callback only
        // records the duration.
        onStageEnd_ = std::move(onStageEnd);
        auto& c = converter.callbacks;
        // Assigning to these members replaces whatever callbacks the converter already had; the
        // lambdas hold this, so the timer must outlive every run of the converter that uses them.
        Bind(c.before_initialize_callback, c.after_initialize_callback, 0);
        Bind(c.before_parse_callback, c.after_parse_callback, 1);
        Bind(c.before_read_audio_files_callback, c.after_read_audio_files_callback, 2);
        Bind(c.before_mixin_waves_callback, c.after_mixin_waves_callback, 3);
        Bind(c.before_affect_wave_callback, c.after_affect_wave_callback, 4);
        Bind(c.before_output_to_file_callback, c.after_output_to_file_callback, 5);
        Bind(c.before_finalize_callback, c.after_finalize_callback, 6);
    }

    // No bounds check: stage must be 0 to 6; a stage not yet finished reads 0.
    double GetSeconds(int stage) const { return seconds_[stage]; }
    // The stage that began last.
    int GetCurrentStage() const { return current_; }

private:
    using Clock = std::chrono::steady_clock;

    void Bind(VELKARO::Core::Converter::StageCallback& before, VELKARO::Core::Converter::StageCallback& after,
              int stage)
    {
        before = [this, stage](VELKARO::Core::Converter&) {
            current_ = stage;
            started_[stage] = Clock::now();
        };
        after = [this, stage](VELKARO::Core::Converter&) {
            // Time since the matching before-callback, e.g. started at 1.0 s and ended at 3.5 s
            // gives 2.5.
            seconds_[stage] = std::chrono::duration<double>(Clock::now() - started_[stage]).count();
            if (onStageEnd_) {
                onStageEnd_(stage, seconds_[stage]);
            }
        };
    }

    std::function<void(int, double)> onStageEnd_;
    std::array<Clock::time_point, StageCount> started_{};
    std::array<double, StageCount> seconds_{};
    // Stays -1 until the first before-callback runs.
    int current_ = -1;
};
