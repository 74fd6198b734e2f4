// Menus described by scripts and the user-input classes without their dialog.
local empty = SubMenu("Tools", []);
expect_eq("Tools", empty.name, "submenu name");
expect_eq(0, empty.items.len(), "an empty submenu");
expect_eq(null, SubMenu.Separator, "the separator is null");
local nested = SubMenu("Top", [SubMenu.Separator, empty, { name = "command" }]);
expect_true(nested.items[1] instanceof SubMenu, "a submenu item");
expect_eq("not an array", SubMenu("Odd", "not an array").items, "items are kept as given");
expect_error(function() { SubMenu("Only a name"); }, "items are required");
expect_error(function() { SubMenu(1, []); }, "the name is a string");

local asked = UserInputDialog("Title only");
expect_eq("Title only", asked.title, "title");
expect_eq(null, asked.explanation, "a missing explanation is null");
expect_eq(null, asked.input, "no input before the dialog");
local bare = UserInputDialog();
expect_eq(null, bare.title, "a missing title is null");
local extra = UserInputDialog("t", "e", "dropped", 4);
expect_eq("e", extra.explanation, "parameters beyond the explanation are dropped");
expect_error(function() { UserInputDialog(1); }, "the title is a string");
local number = UserInputDialogNumber("n", "digits");
expect_true(number instanceof UserInputDialog, "the number dialog is a user-input dialog");
expect_eq("digits", number.explanation, "inherited constructor");
