// One conversion of a generated chart with generated key sounds, as the tests run it.
#pragma once

#include "conversion_fixture.h"

#include "common/exception.h"
#include "core/convert_parameter.h"
#include "core/converter.h"
#include "vyl/vy_exception.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace VyTest {

class ChartConversion {
public:
    explicit ChartConversion(const std::string& name) : directory_(MakeTempDirectory(name))
    {
        // Exact sample positions: nothing moves or scales the mixed track unless a test asks.
        parameter.remove_front_silence = false;
        parameter.insert_front_silence = false;
        parameter.normalize_kind = VELKARO::Core::NormalizeKind::None;
    }

    std::string PathOf(const std::string& name) const { return directory_ + "\\" + name; }
    void AddFile(const std::string& name, const std::string& bytes) { WriteBytes(PathOf(name), bytes); }

    // Writes the chart, converts it and reads the output back when it is a WAV file.
    bool Run(const std::string& chartText, const std::string& outputName = "out.wav",
             const std::string& chartName = "chart.bms")
    {
        AddFile(chartName, chartText);
        parameter.input_file_path = PathOf(chartName);
        converter = std::make_unique<VELKARO::Core::Converter>(parameter);
        auto& callbacks = converter->callbacks;
        // A Unix path (a device) is taken as it is.
        const std::string outputPath = outputName.empty()  ? std::string()
                                       : outputName[0] == '/' ? outputName
                                                              : PathOf(outputName);
        callbacks.decide_output_file_path_callback = [outputPath](VELKARO::Core::Converter& c) {
            c.SetOutputFilePath(outputPath);
        };
        callbacks.decide_audio_file_path_callback = [this](VELKARO::Core::Converter& c, const std::string& name) {
            c.SetAudioFilePath(PathOf(name));
        };
        callbacks.exception_occurred_callback = [this](VELKARO::Core::Converter&, VELKARO::ConvertException& error) {
            std::string name = VyUtility::ClassNameOf(typeid(error));
            name = name.substr(name.rfind(':') + 1);
            if (name != "MessageOnlyException") {
                errors.push_back(name);
            }
            messages.push_back(error.GetMessage());
        };
        bool converted = converter->Convert();
        if (!outputPath.empty() && FileExists(outputPath) && outputName.size() > 4 &&
            outputName.compare(outputName.size() - 4, 4, ".wav") == 0) {
            track = ReadStereoWav16(outputPath);
        }
        return converted;
    }

    VELKARO::Core::ConvertParameter parameter;
    std::unique_ptr<VELKARO::Core::Converter> converter;
    // Class names of the reported errors other than plain messages, in report order.
    std::vector<std::string> errors;
    // Every reported text, messages included.
    std::vector<std::string> messages;
    StereoTrack track;

private:
    std::string directory_;
};

} // namespace VyTest
