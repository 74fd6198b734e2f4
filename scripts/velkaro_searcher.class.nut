// The searcher's display filters, columns, search methods and entry processors.
// Copy this file and change it: it uses only what every searcher script may use.

local function is_chart_path(path) {
    local lower = path.tolower();
    foreach (extension in [".bms", ".bme", ".bml", ".pms"]) {
        if (lower.len() > extension.len() && lower.slice(lower.len() - extension.len()) == extension) {
            return true;
        }
    }
    return false;
}

// A header of an entry's chart; the chart is parsed once, the first time a cell needs it.
local function header_of(entry, name) {
    if (!entry.is_file) {
        return "";
    }
    entry.parse_as_bms_data_once();
    local headers = entry.bms_data.headers;
    return name in headers ? headers[name] : "";
}

local function compare_texts(a, b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

local function header_column(title, header) {
    return {
        name = title,
        display_cell = function(entry) { return header_of(entry, header); },
        compare = function(a, b) { return compare_texts(header_of(a, header), header_of(b, header)); }
    };
}

// Display filters: the list shows the files for which filtering answers true (folders always).
Searcher.display_filters.append({
    name = "Charts",
    filtering = function(entry) { return is_chart_path(entry.path); }
});
Searcher.display_filters.append({
    name = "All files",
    filtering = function(entry) { return true; }
});

// Column groups: the columns after the file name.
Searcher.column_groups.append({
    name = "Chart",
    columns = [
        header_column("Title", "TITLE"),
        header_column("Artist", "ARTIST"),
        {
            name = "Level",
            display_cell = function(entry) { return header_of(entry, "PLAYLEVEL"); },
            // Levels sort as numbers: 9 before 10; a level that is no number goes first.
            compare = function(a, b) {
                local level = function(entry) {
                    try {
                        return header_of(entry, "PLAYLEVEL").tointeger();
                    } catch (e) {
                        return -1;
                    }
                };
                return level(a) - level(b);
            }
        }
    ]
});

// Search methods: search picks the candidates of one folder, by_each_directory may drop some of
// them (search_hit = false) or list the folder itself.
Searcher.search_methods.append({
    name = "Title contains \"demo\"",
    // Change the text to search for other titles; letter case does not count.
    text = "demo",
    search = function(entry) {
        return is_chart_path(entry.path) && header_of(entry, "TITLE").tolower().find(text.tolower()) != null;
    },
    // Every candidate stays a hit.
    by_each_directory = function(directory, candidates) {}
});

// Entry processors: the items of the list's pop-up menu.
Searcher.entry_processors.items.append({
    name = "Print the paths",
    execute = function(entry, entries) {
        foreach (each in entries) {
            print(each.path + "\n");
        }
    }
});
