// The dialog that shows a chart's #RANDOM and #IF statements as a check-box tree, so that the user
// decides which #IF blocks a conversion takes; and the prompt through which a conversion's worker
// opens it, owned by the conversion dialog of another thread.
#pragma once

#include "base/parser.h"
#include "vyl/vy_control.h"
#include "vyl/vy_critical_section.h"
#include "vyl/vy_dialog.h"
#include "vyl/vy_tree_view.h"

#include <string>
#include <vector>

namespace VELKARO {

class RandomStatementDialog : public VyDialog {
public:
    using Tree = VyWindowWithStyle<VyTreeView, TVS_CHECKBOXES | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP |
                                                   TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS>;
    // Every item below the top one carries its statement.
    using Item = VyTreeItemWith<BL::Parser::Statement>;
    static constexpr int CheckButtonId = 13001;
    static constexpr int OKButtonId = 13002;

    // The root block stays the parser's; OK writes the evaluation modes of its #IF blocks.
    RandomStatementDialog(const std::string& chartPath, BL::Parser::Block* rootBlock);
    ~RandomStatementDialog() override;

    // The system adds the caption to a window that is neither child nor pop-up.
    DWORD GetStyle() const override { return WS_THICKFRAME; }
    DWORD GetExtendedStyle() const override { return WS_EX_TOOLWINDOW; }
    bool Created() override;

    // Whether the statements hold an #IF block at the top level (a nested one implies one there).
    static bool HasIfBlock(const BL::Parser::Block& rootBlock);
    // The text of a statement's item, or none for the statements that the tree leaves out.
    static bool MakeItemText(const BL::Parser::Statement& statement, std::string& text);

    void SetTreeItems(const Item& parent, BL::Parser::Block* block);
    // Ticks the chart's line; safe from another thread while this dialog's thread waits on it.
    void TickTopItem();
    // Ticks the tree as one evaluation with freshly drawn random numbers would take it.
    void CheckTreeItems();
    // Ticked #IF blocks are always taken, the others never.
    void CheckToEvaluationType();

    Tree& GetTree() { return tree_; }
    VyTreeItem GetTopItem() const { return topItem_; }

private:
    void CheckChildren(const VyTreeItem& parent, bool parentTicked, std::vector<uint32_t>& randomNumbers);
    void WriteEvaluationTypes(const VyTreeItem& parent);

    std::string chartPath_;
    BL::Parser::Block* rootBlock_;
    Tree tree_;
    VyPushButton checkButton_;
    VyPushButton okButton_;
    VyTreeItem topItem_;
};

// Lives in the conversion dialog. The information box greets the user once the random-statement
// dialog's loop first goes idle: that loop sends WM_ENTERIDLE to its owner, whose thread answers
// it. The handler is registered once, by the owner's own thread (a handler table is only safe to
// change from the thread that dispatches from it), and the worker arms it for exactly one dialog
// while that dialog exists.
class RandomStatementPrompt {
public:
    RandomStatementPrompt() = default;
    RandomStatementPrompt(const RandomStatementPrompt&) = delete;
    RandomStatementPrompt& operator=(const RandomStatementPrompt&) = delete;

    // On the owner's thread, once: puts the WM_ENTERIDLE handler in front of the owner's handlers.
    void Attach(VyWindow& owner);
    // On the worker: when the statements hold an #IF block, shows the dialog owned by the attached
    // window and waits for it; returns the seconds the user spent in it (0 without a dialog), which
    // the conversion leaves out of its own time.
    double Ask(const std::string& chartPath, BL::Parser::Block& rootBlock);

private:
    VyWindow::WMResult OnEnterIdle(WPARAM wParam, LPARAM lParam);
    void Arm(RandomStatementDialog* dialog);

    VyWindow* owner_ = nullptr;
    VyCriticalSection lock_;
    // Guarded by the lock: the dialog being shown, and whether its box was shown.
    RandomStatementDialog* dialog_ = nullptr;
    bool shown_ = false;
};

} // namespace VELKARO
