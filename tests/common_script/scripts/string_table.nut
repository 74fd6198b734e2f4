// Texts by number and by key, the aliases and the fallback for a number without a text.
expect_eq(StringTable.get_by_number(40021), StrT.Main.Menu.File.get(), "number and key");
expect_eq(StringTable.get_by_number(40021), StringTable.ID(40021).get(), "number and new ID");
expect_eq("&File", StrT.Main.Menu.File.get(), "text of the loaded library");
expect_eq(StringTable.ID(42001).get(), StringTable.Convert.Title.get(), "new ID and key");

expect_true(StrT == StringTable, "StrT is the table itself");
expect_true(StringTable.PPS == StringTable.ParameterPropertySheet, "PPS is the table itself");
expect_true(StringTable.Searcher.SPS == StringTable.Searcher.SettingsPropertySheet, "SPS is the table itself");
StrT.PPS.Added <- StringTable.ID(41501);
expect_eq(41501, StringTable.ParameterPropertySheet.Added.number, "a change shows through the alias");

expect_eq(40372, StringTable.Searcher.Main.PopupEntry.ProcessorMenuOpen.number, "searcher's shared item");
expect_eq(40372, StringTable.Main.PopupEntry.ProcessorMenuOpen.number, "converter's item");
expect_eq(46001, StringTable.Searcher.Main.DefaultFirstColumnName.number, "first-column name");
expect_eq(42424, StringTable.TemplatePath.TextVELKARODirectory.number, "template folder text");
expect_eq(40066, StringTable.Main.Menu.EditShowPropertyOfEnty.number, "key spelled as listed");
expect_eq(50319, StringTable.Message.Parser.CorrespondingEndIfIsNoting.number, "parser key spelled as listed");

local groups = [];
foreach (key, value in StringTable.Main.ColumnGroupName) {
    groups.append(key);
}
groups.sort();
expect_eq("Details,ForSearch,Simple,Various", groups.reduce(@(a, b) a + "," + b), "column groups");
expect_true(!("ColumnGroupName" in StringTable.Searcher.Main), "no column groups for the searcher");

expect_eq("Failed to get the message. ID = 1", StringTable.get_by_number(1), "fallback text");
expect_error(function() { StringTable.get_by_number(1.0); }, "a float number");
expect_error(function() { StringTable.ID("40021"); }, "a string number");

local overwritten = StringTable.ID(40021);
overwritten.number = "x";
expect_error_with(function() { overwritten.get(); }, "Error in callback: ", "a number that is no integer");
