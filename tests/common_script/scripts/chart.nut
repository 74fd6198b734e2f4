// A fixture chart parsed by a script, and its snapshot read back.
local parser = Parser();
expect_eq(false, parser.must_read_as_utf8, "default UTF-8 setting");
expect_eq(true, parser.not_nesting_if_statement, "default nesting setting");

local chart = parser.parse(chart_path);
expect_true(chart instanceof BmsData, "parse gives a BmsData");
expect_eq(chart_path, chart.path, "path");
expect_eq("Script fixture", chart.headers["TITLE"], "title header");
expect_eq("120", chart.headers["BPM"], "tempo header");

expect_eq(1296, chart.wav_array.len(), "WAV table size");
expect_eq("a.wav", chart.wav_array[35], "WAV 0Z");
expect_eq("z.wav", chart.wav_array[1295], "WAV ZZ");
expect_eq(null, chart.wav_array[0], "WAV 00 undefined");
expect_eq(1296, chart.bmp_array.len(), "BMP table size");
expect_eq("150.5", chart.extended_bpm_array[1], "extended tempo as text");
expect_eq("string", typeof chart.extended_bpm_array[1], "extended tempo type");
expect_eq("48", chart.stop_sequence_array[1], "stop as text");

expect_eq(5, chart.object_count, "objects of every channel");
expect_eq(3, chart.object_count_of_1P, "objects of 1P");
expect_eq(0, chart.object_count_of_2P, "objects of 2P");
expect_eq(ErrorLevel.None, chart.most_serious_error_level, "no errors");
expect_eq(false, chart.has_random_statement, "no random statement");
expect_eq(2, chart.max_resolution, "largest resolution");
expect_eq(1, chart.bar_number_of_max_resolution, "bar of the largest resolution");

local seconds = chart.calculate_playing_time();
expect_eq("float", typeof seconds, "play time type");
expect_true(seconds > 0.0, "play time: " + seconds);

local text = chart.convert_to_file_format();
expect_true(text.find("#WAV0Z a.wav") != null, "BMS text holds the WAV line: " + text);
chart.path = "elsewhere.bms";
chart.headers["TITLE"] = "changed";
expect_eq(text, chart.convert_to_file_format(), "the snapshot's members do not change the chart");

// One parser reads many files; a missing one gives null.
expect_eq(null, parser.parse(work_folder + "\\missing.bms"), "missing file");
local broken = parser.parse(broken_path);
expect_true(broken.most_serious_error_level < ErrorLevel.None, "broken chart has an error level: " + broken.most_serious_error_level);
expect_eq(true, broken.has_random_statement, "random statement seen");
foreach (i, name in broken.wav_array) {
    expect_eq(null, name, "no WAV definitions at " + i);
}

// The settings are read as bools.
parser.must_read_as_utf8 = 1;
expect_error(function() { parser.parse(chart_path); }, "a non-bool setting");
expect_error(function() { Parser().parse(3); }, "a non-string path");
expect_error(function() { BmsData(); }, "scripts cannot make charts");
