// The table VELKARO apart from processes: chart words, environment strings, show commands
// and folder listings.
expect_eq("00", VELKARO.integer_to_word_string(0), "word of 0");
expect_eq("0Z", VELKARO.integer_to_word_string(35), "word of 35");
expect_eq("10", VELKARO.integer_to_word_string(36), "word of 36");
expect_eq("ZZ", VELKARO.integer_to_word_string(1295), "word of 1295");
expect_error(function() { VELKARO.integer_to_word_string(1296); }, "word of 1296");
expect_eq("0Z", VELKARO.integer_to_word_string(4294967296 + 35), "integers are narrowed to 32 bits");
expect_error(function() { VELKARO.integer_to_word_string(-1); }, "word of -1");
expect_eq(35, VELKARO.word_string_to_integer("0z"), "value of 0z");
expect_eq(1295, VELKARO.word_string_to_integer("ZZ top"), "value of ZZ and more");
expect_error(function() { VELKARO.word_string_to_integer("Z"); }, "one character");
expect_error(function() { VELKARO.word_string_to_integer("!0"); }, "not a digit");
expect_error(function() { VELKARO.integer_to_word_string.call(1, 0); }, "this must be a table");
expect_error(function() { VELKARO.integer_to_word_string("1"); }, "a string value");

expect_eq("%VELKARO_SCRIPT_TEST_UNDEFINED%", VELKARO.expand_environment_string("%VELKARO_SCRIPT_TEST_UNDEFINED%"),
          "undefined variable stays");
expect_eq("<defined value>", VELKARO.expand_environment_string("<%VELKARO_SCRIPT_TEST_DEFINED%>"), "defined variable");
expect_eq("x", VELKARO.expand_environment_string.call(3, "x"), "any this");

local states = { HIDE = 0, SHOW_RESTORED = 1, SHOW_MINIMIZED = 2, MAXIMIZE = 3, SHOW_RESTORED_NO_ACTIVATE = 4,
                 SHOW = 5, MINIMIZE = 6, SHOW_MINIMIZED_NO_ACTIVE = 7, SHOW_NO_ACTIVE = 8, RESTORE = 9,
                 SHOW_DEFAULT = 10, FORCE_MINIMIZE = 11 };
expect_eq(states.len(), VELKARO.ShowState.len(), "show commands");
foreach (name, value in states) {
    expect_eq(value, VELKARO.ShowState[name], "show command " + name);
}

local entries = VELKARO.get_directory_entries(listed_folder);
expect_eq(3, entries.len(), "entries of a folder with one file");
local sorted = clone entries;
sorted.sort();
expect_eq(listed_folder + "\\.", sorted[0], "the folder itself");
expect_eq(listed_folder + "\\..", sorted[1], "its parent");
expect_eq(listed_folder + "\\only.txt", sorted[2], "its file");
expect_error(function() { VELKARO.get_directory_entries(listed_folder + "\\missing"); }, "a missing folder");

