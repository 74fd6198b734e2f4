// Checks for the script tests: each throws a text naming what differed.
function expect_eq(expected, actual, what) {
    if (expected != actual) {
        throw what + ": expected " + expected + ", got " + actual;
    }
}

function expect_true(condition, what) {
    if (!condition) {
        throw what + ": not true";
    }
}

// Calls the function, which must fail; returns the error.
function expect_error(f, what) {
    try {
        f();
    } catch (e) {
        return e;
    }
    throw what + ": no error";
}

// The error must contain the text.
function expect_error_with(f, text, what) {
    local e = expect_error(f, what);
    if (typeof e != "string" || e.find(text) == null) {
        throw what + ": error '" + e + "' lacks '" + text + "'";
    }
}
