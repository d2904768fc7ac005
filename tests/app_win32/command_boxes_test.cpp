// The message boxes of the main window's commands, found on the Wine
// desktop while they are open: the failure of a command shown under its
// own caption, a save with nothing shown, and a place chosen in the save
// dialog that has no file-system path.

#include <windows.h>

#include <shobjidl.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <mutex>
#include <stdexcept>
#include <string>

#include "app/core/control_ids.hpp"
#include "app/core/editor_model.hpp"
#include "app/core/gui_state.hpp"
#include "app/win32/file_dialogs.hpp"
#include "app/win32/frame_hooks.hpp"
#include "app/win32/job_list_commands.hpp"

#include "tests/app_win32/window_test_support.hpp"

namespace {

class CommandBoxes : public window_test::MainWindowTest {
protected:
    void SetUp() override {
        app::frame_hooks() = app::FrameHooks{};
        app::gui_state().running = false;
        ASSERT_NE(create_main_window(), nullptr);
    }

    void TearDown() override {
        close_main_window();
        std::lock_guard<std::mutex> lock(app::gui_state().state_mutex);
        app::gui_state().preview_ready = false;
    }

    // Sends the command as a button click; SendMessageA does not return until the handler has
    // finished, including any modal box the handler opened.
    void command(int id) { SendMessageA(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
};

// The hook fails by throwing, and the test expects this exact text in the box, so the window must
// show the exception's what() unchanged.
[[noreturn]] void fail_with_text(HWND) { throw std::runtime_error("Cannot write DXF: X:\\nada.dxf"); }

TEST_F(CommandBoxes, AFailedCommandShowsItsTextUnderItsCaption) {
    struct Case {
        int id;
        // A pointer to a FrameHooks member lets one loop put the failing function into whichever
        // hook the case's command calls.
        app::WindowAction app::FrameHooks::*hook;
        const char* caption;
    };
    const Case cases[] = {
        {app::IDC_ADD_FOLDER, &app::FrameHooks::add_dxf_folder, "No se pudo agregar carpeta"},
        {app::IDC_SAVE, &app::FrameHooks::save_result_dxf, "No se pudo guardar DXF"},
        {app::IDC_RUN, &app::FrameHooks::run_nesting, "Configuracion invalida"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // All hooks go back to their defaults for each case, so the hook set by the previous case
        // cannot throw here.
        app::frame_hooks() = app::FrameHooks{};
        app::frame_hooks().*c.hook = fail_with_text;
        window_test::MessageBoxWatcher box;
        command(c.id);
        box.finish();
        ASSERT_TRUE(box.seen());
        EXPECT_EQ(box.caption(), c.caption);
        EXPECT_EQ(box.text(), "Cannot write DXF: X:\\nada.dxf");
        // The main window must still exist after the exception escaped the hook.
        EXPECT_TRUE(IsWindow(window_));
    }
}

// The hook lambda captures nothing, so the path it was asked with is kept at file scope; the "(not
// asked)" value set before the command shows the chooser was never called.
std::string g_asked;

TEST_F(CommandBoxes, SavingWithNothingShownSaysSo) {
    app::install_jobs_handlers(app::frame_hooks());
    app::frame_hooks().choose_dxf_save_path = [](HWND, const std::string& suggested) {
        g_asked = suggested;
        return std::string();
    };
    g_asked = "(not asked)";
    app::GuiState& state = app::gui_state();
    {
        std::lock_guard<std::mutex> lock(state.state_mutex);
        state.has_result = false;
        state.preview_ready = true;  // ready, but empty
        // The preview is ready but has no placements, and has_result is false, so there is nothing
        // to write.
        state.preview_layout = plv::NestingResult{};
    }
    window_test::MessageBoxWatcher box;
    command(app::IDC_SAVE);
    box.finish();
    ASSERT_TRUE(box.seen());
    EXPECT_EQ(box.caption(), "Guardar DXF");
    EXPECT_EQ(box.text(), "Todavia no hay nada cargado para guardar.");
    // The box came before the save dialog: the path chooser was never called.
    EXPECT_EQ(g_asked, "(not asked)");
}

// Returns nullptr instead of an HRESULT when the name cannot be parsed; the caller owns the
// returned reference and must Release it.
IShellItem* shell_item(const wchar_t* parsing_name) {
    IShellItem* item = nullptr;
    if (FAILED(SHCreateItemFromParsingName(parsing_name, nullptr, IID_IShellItem, reinterpret_cast<void**>(&item))))
        return nullptr;
    return item;
}

// The save dialog offers places with a file-system path only; a place
// chosen without one (a device folder such as the computer itself) is
// written nowhere, and a box says so instead of nothing at all.
TEST_F(CommandBoxes, SaveDialogTakesFileSystemPlacesAndSaysWhenAPlaceHasNoPath) {
    IFileSaveDialog* dialog = app::make_dxf_save_dialog("C:\\jobs\\a.dxf");
    ASSERT_NE(dialog, nullptr);
    FILEOPENDIALOGOPTIONS options = 0;
    EXPECT_TRUE(SUCCEEDED(dialog->GetOptions(&options)));
    // The dialog created for saving must accept only places that have a file-system path.
    EXPECT_NE(options & FOS_FORCEFILESYSTEM, 0u);
    dialog->Release();

    IShellItem* computer = shell_item(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
    ASSERT_NE(computer, nullptr);
    {
        window_test::MessageBoxWatcher box;
        // For an item without a file-system path, chosen_save_path returns an empty string and
        // shows the box itself.
        EXPECT_EQ(app::chosen_save_path(window_, computer), "");
        box.finish();
        ASSERT_TRUE(box.seen());
        EXPECT_EQ(box.caption(), "Guardar DXF");
        EXPECT_EQ(box.text(), app::kNoSavePathText);
    }
    computer->Release();

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "plv_save_place";
    std::filesystem::create_directories(folder);
    IShellItem* on_disk = shell_item(folder.c_str());
    ASSERT_NE(on_disk, nullptr);
    {
        window_test::MessageBoxWatcher box;
        // chosen_save_path returns UTF-8, so it is converted back to UTF-16 before being compared
        // with the folder's path.
        EXPECT_EQ(std::filesystem::path(app::utf8_to_utf16(app::chosen_save_path(window_, on_disk))), folder);
        box.finish();
        EXPECT_FALSE(box.seen());
    }
    on_disk->Release();
    // Removes the folder, which the test leaves empty.
    std::filesystem::remove(folder);
}

}  // namespace
