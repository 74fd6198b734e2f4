// Every function of the utility, message-box, path and file-dialog libraries, once.
// The runner sets work_folder (an empty folder of its own) and answers the dialogs: a box
// titled "press N" with button N, any other box with Yes, a file dialog with
// work_folder\chosen.txt, the folder browser with work_folder.

function check(what, actual, expected) {
    if (actual != expected) {
        throw what + ": got " + actual + ", expected " + expected;
    }
    puts("ok " + what);
}

local prefix = work_folder + "\\";

// utility
check("mkdir new", mkdir(prefix + "made\\deeper"), true);
check("mkdir again", mkdir(prefix + "made\\deeper"), false);
local text = file(prefix + "chosen.txt", "wb");
text.write_string("first\r\nsecond\nlast");
text.close();
local reader = file(prefix + "chosen.txt", "rb");
check("read_line crlf", reader.read_line(), "first\r\n");
check("read_line lf", reader.read_line(), "second\n");
check("read_line unterminated", reader.read_line(), "last");
local failed = false;
try { reader.read_line(); } catch (e) { failed = true; }
check("read_line at the end", failed, true);
reader.close();

// message boxes
local results = MessageBox.Result;
check("Ok", MessageBox.Ok("ok?", "press 1", MessageBox.Icon.Information), results.Ok);
check("OkCancel", MessageBox.OkCancel("cancel?", "press 2", MessageBox.Icon.Warning), results.Cancel);
check("RetryCancel", MessageBox.RetryCancel("retry?", "press 4", MessageBox.Icon.Error), results.Retry);
check("YesNo", MessageBox.YesNo("no?", "press 7", MessageBox.Icon.Question | MessageBox.DefaultButton.Second),
      results.No);
check("YesNoCancel", MessageBox.YesNoCancel("yes?", "press 6", MessageBox.DefaultButton.Third), results.Yes);
check("AbortRetryIgnore", MessageBox.AbortRetryIgnore("abort?", "press 3", MessageBox.Icon.Stop), results.Abort);
check("Icon.Hand", MessageBox.Icon.Hand, MessageBox.Icon.Stop);
check("DefaultButton.Fourth", MessageBox.DefaultButton.Fourth, 768);

// paths
check("file_exist", Path.file_exist(prefix + "chosen.txt"), true);
check("file_exist folder", Path.file_exist(prefix + "made"), true);
check("basename", Path.basename("C:\\music\\a.bms"), "a.bms");
check("dirname", Path.dirname("C:\\music\\a.bms"), "C:\\music");
check("has_extension", Path.has_extension("A.BMS", "bms"), true);
check("remove_extension", Path.remove_extension("song.tar.gz"), "song.tar");
check("change_extension", Path.change_extension("C:\\out\\song.wav", "ogg"), "C:\\out\\song.ogg");
check("get_execute_file_directory_path", Path.file_exist(Path.get_execute_file_directory_path()), true);
check("get_file_not_exist_path_from", Path.get_file_not_exist_path_from(prefix + "chosen.txt"), prefix + "chosen.1.txt");
check("remove_can_not_use_character_as_file_path_from",
      Path.remove_can_not_use_character_as_file_path_from("C:\\out\\a:b?c.wav"), "C:\\out\\abc.wav");

// file dialogs
local open = OpenFileDialog();
open.filters.append(FileDialog.Filter("Text", ["*.txt", "*.log"]));
open.filters.append(FileDialog.Filter("All", "*.*"));
check("open", open.show_dialog(), true);
check("open file_name", open.file_name, prefix + "chosen.txt");
check("open file_names", open.file_names.len(), 1);

local save = SaveFileDialog();
check("save over an existing file", save.show_dialog(), true);
check("save file_name", save.file_name, prefix + "chosen.txt");

local folder = FolderBrowserDialog();
folder.description = "Pick the work folder";
check("folder", folder.show_dialog(), true);
check("folder selected_path", folder.selected_path.tolower(), work_folder.tolower());

puts("done");
