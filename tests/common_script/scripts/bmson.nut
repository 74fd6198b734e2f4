// A bmson chart converted to a BMS chart with its sliced sounds, then parsed back.
Utility.convert_bmson_data_to_bms_data(bmson_path, work_folder + "\\converted");
local chart = Parser().parse(work_folder + "\\converted\\song.bms");
expect_true(chart != null, "the written chart parses");
expect_eq("Script bmson", chart.headers["TITLE"], "title");
expect_eq("kick.wav-0-0.wav", chart.wav_array[1], "the sliced sound");
local sound = Wave(work_folder + "\\converted\\kick.wav-0-0.wav");
expect_eq(100, sound.get_length(), "the sliced sound's length");

expect_error_with(function() { Utility.convert_bmson_data_to_bms_data(work_folder + "\\missing.bmson", work_folder); },
                  "missing.bmson", "a missing bmson file");
expect_error(function() { Utility.convert_bmson_data_to_bms_data(bmson_path); }, "the output folder is required");
