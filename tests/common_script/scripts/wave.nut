// Waves built, changed, written and read back through the script class.
local empty = Wave();
expect_eq(0, empty.get_length(), "new wave length");
local empty_path = work_folder + "\\empty.wav";
empty.write_to_file(empty_path);
expect_eq(0, Wave(empty_path).get_length(), "empty file read back");

// A silent wave of 100 samples by trimming, then a louder copy mixed in at 10.
local track = Wave();
track.trim(0, 99);
expect_eq(100, track.get_length(), "trimmed length");
track.trim(0, 199);
expect_eq(200, track.get_length(), "trimming past the end adds silence");
expect_eq(1.0, track.peak_normalize(), "silent wave is not scaled");

// A written one-sample-per-value wave is the fixture the test wrote: 10 samples at full swing.
local tone = Wave(fixture_wav);
expect_eq(10, tone.get_length(), "fixture length");
track.mixin_at(10, tone, 5);
expect_eq(200, track.get_length(), "mixing inside the wave keeps its length");
track.mixin_at(195, tone);
expect_eq(205, track.get_length(), "mixing past the end grows the wave");

// Front silence, trimming and fading.
local w = Wave(fixture_wav);
w.insert_front_silence(100);
expect_eq(110, w.get_length(), "length with front silence");
expect_eq(100, w.get_negative_length(), "negative length");
expect_eq(10, w.get_positive_length(), "positive length");
w.trim_front_silence();
expect_eq(10, w.get_length(), "front silence trimmed");
w.insert_front_silence_by_second(0.5);
expect_eq(22050 + 10, w.get_length(), "half a second of front silence");
w.clear();
expect_eq(0, w.get_length(), "cleared");

// Volume and normalisation.
local loud = Wave(fixture_wav);
loud.change_volume(0.5);
local ratio = loud.peak_normalize();
// The fixture's peak is 16000 of 32768; halved, full scale is 4.096 times as loud.
expect_true(ratio > 4.09 && ratio < 4.10, "peak ratio after halving: " + ratio);
expect_true(typeof loud.get_over_normalize_ratio(0.5) == "float", "over ratio is a float");
expect_true(typeof loud.over_normalize(0.1) == "float", "over normalise gives its ratio");
loud.fade_out(0, 9);
loud.fade_in(0, 9, 0.5);

// Written as WAV and as Ogg Vorbis, and read back.
local out = work_folder + "\\made\\deeper\\out.wav";
track.write_to_file(out);
expect_eq(205, Wave(out).get_length(), "written WAV read back");
local ogg = work_folder + "\\out.OGG";
track.write_to_file_as_ogg(ogg, 0.4);
local decoded = Wave(ogg);
expect_true(decoded.get_length() >= 200, "Ogg read back by its extension: " + decoded.get_length());
// The extension decides the reader, with no fallback from one to the other.
local ogg_named_wav = work_folder + "\\out.ogg.wav";
track.write_to_file_as_ogg(ogg_named_wav, 0.4);
expect_error(function() { Wave(ogg_named_wav); }, "Ogg data behind a further extension is read as WAV");
local wav_named_ogg = work_folder + "\\wav.ogg";
track.write_to_file(wav_named_ogg);
expect_error(function() { Wave(wav_named_ogg); }, "WAV data named .ogg is decoded as Ogg");

// Writing Ogg into a missing folder fails with the open text; WAV makes the folder.
expect_error(function() { track.write_to_file_as_ogg(work_folder + "\\missing\\x.ogg", 0.4); }, "ogg into missing folder");

// Parameter checks.
expect_error(function() { track.change_volume(2); }, "integer where a float is wanted");
expect_error(function() { track.mixin_at(0, 3); }, "mixing a non-wave");
expect_error(function() { track.mixin_at(0, Parser()); }, "mixing an instance of another class");
