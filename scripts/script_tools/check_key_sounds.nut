// Lists the key sounds of a chart that cannot be found, as a conversion would look for them.

local dialog = OpenFileDialog();
dialog.filters.append(FileDialog.Filter("BMS", ["*.bms", "*.bme", "*.bml", "*.pms"]));
dialog.filters.append(FileDialog.Filter("All", "*.*"));
if (dialog.show_dialog()) {
    local chart = Parser().parse(dialog.file_name);
    if (chart == null) {
        print("Cannot read " + dialog.file_name + "\n");
    } else {
        local missing = 0;
        foreach (slot, name in chart.wav_array) {
            if (name != null && !Path.file_exist(find_key_sound(chart.path, name))) {
                print(VELKARO.integer_to_word_string(slot) + " " + name + "\n");
                ++missing;
            }
        }
        print(chart.path + ": " + missing + " key sound(s) missing\n");
    }
}
