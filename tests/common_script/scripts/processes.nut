// Commands through the command interpreter and programs started directly.
expect_eq(3, VELKARO.system("exit 3"), "exit code of a command");
expect_eq(0, VELKARO.system("echo hello"), "exit code of echo");
expect_eq(0, VELKARO.system("echo oops 1>&2"), "exit code of an error line");
expect_eq(259, VELKARO.system("exit 259"), "259 is an exit code like any other");
expect_eq(-5, VELKARO.system("exit -5"), "codes of 2^31 and more arrive negative");
expect_eq(0, VELKARO.system.call(1, "exit 0"), "system takes any this");

local hide = VELKARO.ShowState.HIDE;
expect_eq(4, VELKARO.create_process("cmd.exe", "/C exit 4", null, hide, true), "waited exit code");
expect_eq(259, VELKARO.create_process("cmd.exe", "/C exit 259", work_folder, hide, true), "waited 259");
expect_eq(-2, VELKARO.create_process("cmd.exe", "/C exit -2", null, hide, true), "waited negative code");
expect_eq(null, VELKARO.create_process("cmd.exe", "/C echo later> " + late_file, null, hide, false),
          "not waiting gives null");
expect_error_with(function() { VELKARO.create_process(work_folder + "\\missing.exe", null, null, hide, true); },
                  "CreateProcess Error", "a program that does not exist");
expect_error_with(function() { VELKARO.system.call(1, 5); }, "", "system wants a string");
expect_error(function() { VELKARO.create_process("cmd.exe", null, null, hide, 1); }, "wait must be a bool");
