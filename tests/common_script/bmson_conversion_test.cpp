/*
 * Writes a short wave file named kick.wav and a bmson chart in the same folder, whose single sound
 * channel plays it with one note. It then stores the chart's path in the root slot bmson_path and
 * runs bmson.nut.
 */
#include "script_test_support.h"

namespace {

using ScriptTest::Quoted;
using ScriptTest::ScriptApiTest;

TEST_F(ScriptApiTest, BmsonFileConvertsToBmsAndWaves)
{
    ScriptTest::WriteFile(InFolder("kick.wav"), ScriptTest::WavBytes(1, 44100, std::vector<int16_t>(100, 1200)));
    const std::string bmson = InFolder("song.bmson");
    ScriptTest::WriteFile(bmson, R"({"version": "1.0.0",
  "info": {"title": "Script bmson", "artist": "A", "genre": "G", "chart_name": "N", "level": 3,
           "init_bpm": 120, "resolution": 240},
  "lines": [{"y": 0}, {"y": 960}],
  "sound_channels": [{"name": "kick.wav", "notes": [{"x": 1, "y": 0, "l": 0, "c": false}]}]})");
    Run("bmson_path <- " + Quoted(bmson) + ";");
    RunScriptFile("bmson.nut");
}

} // namespace
