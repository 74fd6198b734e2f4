// The converter's list columns, entry-dialog rows, entry processors and conversion hooks.
// Copy this file and change it: it uses only what every converter script may use.

// Cells read the chart once; the list asks for it again for every cell.
function chart_of(entry) {
    entry.parse_as_bms_data_once();
    return entry.bms_data;
}

// A column that shows one header of the chart and sorts by it as text.
function header_column(title, header) {
    return {
        name = title,
        display_cell = function(entry) { return header_of(chart_of(entry), header); },
        compare = function(a, b) {
            return compare_values(header_of(chart_of(a), header), header_of(chart_of(b), header));
        }
    };
}

// The first column: the chart's file name.
Main.first_column = {
    name = "File",
    display_cell = function(entry) { return Path.basename(entry.path); },
    compare = function(a, b) { return compare_values(Path.basename(a.path), Path.basename(b.path)); }
};

Main.column_groups.append({
    name = "Chart",
    columns = [
        header_column("Title", "TITLE"),
        header_column("Artist", "ARTIST"),
        {
            name = "Level",
            display_cell = function(entry) { return header_of(chart_of(entry), "PLAYLEVEL"); },
            // Levels sort as numbers: 9 before 10.
            compare = function(a, b) {
                return compare_values(number_of_header(chart_of(a), "PLAYLEVEL"),
                                      number_of_header(chart_of(b), "PLAYLEVEL"));
            }
        },
        {
            name = "Path",
            display_cell = function(entry) { return entry.path; },
            compare = function(a, b) { return Main.Entry.compare(a, b); }
        }
    ]
});

// Rows of the entry dialog.
foreach (row in [["Title", "TITLE"], ["Artist", "ARTIST"], ["Genre", "GENRE"], ["BPM", "BPM"],
                 ["Level", "PLAYLEVEL"]]) {
    Main.entry_dialog_list_items.append(header_column(row[0], row[1]));
}
Main.entry_dialog_list_items.append({
    name = "Objects",
    display_cell = function(entry) { return chart_of(entry).object_count; }
});

// Entry processors: the list's pop-up menu.
Main.entry_processors.items.append(SubMenu("Chart", [
    {
        name = "Print the key sounds",
        execute = function(entry) {
            local chart = chart_of(entry);
            print(entry.path + "\n");
            foreach (slot, name in chart.wav_array) {
                if (name != null) {
                    local path = find_key_sound(entry.path, name);
                    local state = Path.file_exist(path) ? "" : "  (missing)";
                    print("  " + VELKARO.integer_to_word_string(slot) + " " + name + state + "\n");
                }
            }
        }
    },
    null,
    {
        name = "Open the chart's folder",
        execute = function(entry) { VELKARO.shell_execute("open", Path.dirname(entry.path), null, null); }
    }
]));

// Conversion hooks. Native code decides no path itself: without these two hooks a
// conversion reads no key sound and writes nothing.
local hooks = Main.callback_table;

// The parameter set's template, or the chart's own name with the output's extension.
hooks.decide_output_file_path = function(converter) {
    local parameter = converter.parameter;
    local template = parameter.output_file_template;
    if (template == "") {
        template = "%change_auto_extension%{%input%}%";
    }
    local path = Main.translate_template_path(template, parameter.input_file_path, parameter.output_as_ogg,
                                              converter.bms_data);
    if (parameter.remove_can_not_use_character_as_file_path) {
        path = Path.remove_can_not_use_character_as_file_path_from(path);
    }
    if (parameter.never_overwrite_output_file) {
        path = Path.get_file_not_exist_path_from(path);
    }
    return path;
};

hooks.decide_audio_file_path = function(converter, name) {
    return find_key_sound(converter.parameter.input_file_path, name);
};

hooks.exception_occurred = function(converter, error) {
    print(describe_error(error) + "\n");
};

hooks.parser_exception_occurred = function(converter, error) {
    print(describe_error(error) + "\n");
};

hooks.aborted = function(converter, by_user) {
    print(by_user ? "Aborted by the user.\n" : "Aborted.\n");
};

hooks.after_output_to_file = function(converter) {
    if (converter.output_file_path != null) {
        print("Written: " + converter.output_file_path + "\n");
    }
};

// The parameter set's after-process settings: run the program with the arguments as they were
// typed (no command interpreter sees them), wait for it when asked, then delete the output
// when asked. A program given the output to work on would find nothing if the output went
// while it starts: with the delete asked for, the hook always waits.
hooks.after_process = function(converter) {
    local parameter = converter.parameter;
    if (!parameter.execute_after_process) {
        return;
    }
    local program = parameter.after_process_execute_file;
    if (program != "") {
        local show = parameter.after_process_start_on_background ? VELKARO.ShowState.SHOW_MINIMIZED_NO_ACTIVE
                                                                  : VELKARO.ShowState.SHOW_RESTORED;
        local wait = parameter.after_process_wait_for_process_exit || parameter.after_process_delete_output_file;
        local code = VELKARO.create_process(program, parameter.after_process_execute_arguments, null, show, wait);
        if (wait) {
            print(program + " ended with " + code + ".\n");
        }
    }
    local output = converter.output_file_path;
    if (parameter.after_process_delete_output_file && output != null && Path.file_exist(output)) {
        remove(output);
        print("Deleted: " + output + "\n");
    }
};
