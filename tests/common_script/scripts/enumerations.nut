// The error levels and the normalisation kinds by name and back.
local levels = ["Internal", "ImmediatelyAbort", "Fatal", "NeedFix", "Tiny", "Warning", "None"];
foreach (value, name in levels) {
    expect_eq(value, ErrorLevel[name], "level " + name);
    expect_eq(name, ErrorLevel.error_level_to_string(value), "name of level " + value);
}
expect_eq(2, ErrorLevel.Fatal, "Fatal");
expect_eq("", ErrorLevel.error_level_to_string(7), "a level without a name");
expect_eq("", ErrorLevel.error_level_to_string(-1), "a negative level");

local kinds = ["Default", "None", "Peak", "Average", "Over"];
foreach (value, name in kinds) {
    expect_eq(value, NormalizeKind[name], "kind " + name);
    expect_eq(name, NormalizeKind.normalize_kind_to_string(value), "name of kind " + value);
}
expect_eq("Over", NormalizeKind.normalize_kind_to_string(4), "Over");
expect_eq("", NormalizeKind.normalize_kind_to_string(-1), "a kind without a name");
expect_error(function() { NormalizeKind.normalize_kind_to_string(1.0); }, "a float kind");
