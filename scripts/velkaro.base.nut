// Helpers for the scripts of both programs. This file runs first, before the program adds its
// own tables, so nothing here may use Main or Searcher at load time.

// A header of a parsed chart (a BmsData instance) as text; "" when the chart lacks it.
function header_of(chart, name) {
    if (chart == null) {
        return "";
    }
    local headers = chart.headers;
    return name in headers ? headers[name] : "";
}

// -1, 0 or 1, for the compare functions of list columns.
function compare_values(a, b) {
    if (a < b) {
        return -1;
    }
    return a > b ? 1 : 0;
}

// A header that holds a number, for sorting; a header that is no number sorts first.
function number_of_header(chart, name) {
    local text = header_of(chart, name);
    try {
        return text.tofloat();
    } catch (e) {
        return -1.0;
    }
}

// Where a key sound named in a chart lies: in the chart's folder. Charts often name ".wav"
// files that were shipped as ".ogg" (or the other way round), so when the named file is
// missing the same name with the other extension is taken if it exists.
function find_key_sound(chart_path, name) {
    local path = Path.dirname(chart_path) + "\\" + name;
    if (Path.file_exist(path)) {
        return path;
    }
    foreach (extension in ["ogg", "wav"]) {
        local other = Path.change_extension(path, extension);
        if (Path.file_exist(other)) {
            return other;
        }
    }
    // Not found: the program reports the named path.
    return path;
}

// One line for a reported error: its level, and for a chart-description error its line.
function describe_error(error) {
    local text = "[" + ErrorLevel.error_level_to_string(error.get_error_level()) + "] ";
    if (error instanceof BmsDescriptionException) {
        text += "line " + error.line + ": ";
    }
    return text + error.message;
}
