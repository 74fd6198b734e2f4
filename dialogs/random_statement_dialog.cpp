/*
 * Shows a chart's #IF and #RANDOM lines as a tree of check boxes, and on OK writes each #IF item's
 * tick into its block as Always or Never. The check button simulates evaluation with a stack of
 * random values, ticking an #IF when its parent is ticked and its value equals the innermost value
 * on the stack. RandomStatementPrompt shows the dialog modally over its owner and returns the
 * seconds it stayed open. At the dialog's first idle it ticks the top item and shows one
 * information box; the dialog_ and shown_ state that Arm and OnEnterIdle share is guarded by a
 * lock.
 */
#include "dialogs/random_statement_dialog.h"

#include "common/string_table.h"
#include "vyl/vy_date_time.h"
#include "vyl/vy_message_box.h"

namespace VELKARO {

using namespace BL::Parser;
using WMResult = VyWindow::WMResult;

namespace {

// The full-width tilde of code page 932.
const char* const RangeMark = "  \x81\x60  ";

// A missing line shows as 0.
std::string LineNumber(const std::shared_ptr<RawLine>& line)
{
    return std::to_string(line ? line->number : 0);
}

} // namespace

// topItem_ holds no item until Created adds it.
RandomStatementDialog::RandomStatementDialog(const std::string& chartPath, Block* rootBlock)
    : chartPath_(chartPath), rootBlock_(rootBlock), topItem_(nullptr, VyTreeItem::NoItem())
{
}

RandomStatementDialog::~RandomStatementDialog() = default;

// Only the root's direct statements are examined.
bool RandomStatementDialog::HasIfBlock(const Block& rootBlock)
{
    for (const auto& statement : rootBlock.statements) {
        if (dynamic_cast<const IfBlock*>(statement.get())) {
            return true;
        }
    }
    return false;
}

bool RandomStatementDialog::MakeItemText(const Statement& statement, std::string& text)
{
    text = LineNumber(statement.line);
    if (auto* block = dynamic_cast<const IfBlock*>(&statement)) {
        text += " : #IF " + std::to_string(block->value) + RangeMark + LineNumber(block->end_line) + " : #ENDIF";
    } else if (auto* random = dynamic_cast<const GenerateRandom*>(&statement)) {
        text += " : #RANDOM " + std::to_string(random->value);
    } else if (auto* set = dynamic_cast<const SetRandom*>(&statement)) {
        text += " : #SETRANDOM " + std::to_string(set->value);
    } else if (dynamic_cast<const EndRandom*>(&statement)) {
        text += " : #ENDRANDOM";
    } else {
        text.clear();
        return false;
    }
    return true;
}

bool RandomStatementDialog::Created()
{
    SetText(StringTable::Random::Title.GetString());
    tree_.CreateWith(CreateParameter(this));
    checkButton_.CreateWith(CreateParameter(this, CheckButtonId));
    okButton_.CreateWith(CreateParameter(this, OKButtonId));
    // Enter ends the dialog with OK while the keyboard is in the tree, where the ticks are made.
    SendMessage(DM_SETDEFID, OKButtonId, 0);
    // The tree fills the space between the top button and the OK row. At 350 by 500 the tree is
    // 346 by 436 at (2, 28), and OK sits at (282, 468).
    RegisterWMSize(
        [this](int, int width, int height) {
            tree_.SetPositionSize(2, 28, width - 4, height - 64);
            checkButton_.SetPositionSize(2, 2, 250, 24);
            okButton_.SetPositionSize(width - 68, height - 32, 48, 24);
            return WMResult::Handled(0);
        },
        false);
    SetClientSize(350, 500, false);
    MoveToCenterOfParent();
    checkButton_.SetText(StringTable::Random::CheckButton.GetString());
    okButton_.SetText(StringTable::Random::OKButton.GetString());
    AddCommandHandler(CheckButtonId, [this](int, HWND) {
        CheckTreeItems();
        return WMResult::Handled(0);
    });
    // Only this handler writes the ticks into the blocks.
    AddCommandHandler(OKButtonId, [this](int, HWND) {
        CheckToEvaluationType();
        Close();
        return WMResult::Handled(0);
    });
    // The top item carries the chart path and no statement data.
    topItem_ = tree_.GetRoot().AddLastChild(chartPath_);
    SetTreeItems(topItem_, rootBlock_);
    topItem_.Expand();
    tree_.Show();
    checkButton_.Show();
    okButton_.Show();
    return true;
}

// Each shown statement is stored as its item's data for the later walks; only #IF blocks recurse,
// and their statements become children of their item.
void RandomStatementDialog::SetTreeItems(const Item& parent, Block* block)
{
    std::string text;
    for (const auto& statement : block->statements) {
        if (!MakeItemText(*statement, text)) {
            continue;
        }
        Item item = parent.AddLastChildWith(text, statement.get());
        if (auto* ifBlock = dynamic_cast<IfBlock*>(statement.get())) {
            SetTreeItems(item, ifBlock);
        }
    }
}

// Called by the prompt at the dialog's first idle.
void RandomStatementDialog::TickTopItem()
{
    // The tree sets up its check boxes when it first paints, clearing every mark made before.
    tree_.Update();
    topItem_.SetChecked(true);
}

void RandomStatementDialog::CheckTreeItems()
{
    // The parser's own stack starts with 0 too: an #IF 0 outside every #RANDOM is taken.
    std::vector<uint32_t> randomNumbers{0};
    topItem_.SetChecked(true);
    CheckChildren(topItem_, true, randomNumbers);
}

// Unticked branches are visited too, so their #RANDOM lines draw as well: one stack for the whole tree.
void RandomStatementDialog::CheckChildren(const VyTreeItem& parent, bool parentTicked,
                                          std::vector<uint32_t>& randomNumbers)
{
    // Example: #RANDOM with value 2 pushes to [0, 2]; then #IF 1 is unticked, #IF 2 is ticked, and
    // #ENDRANDOM pops back to [0].
    for (const VyTreeItem& child : parent.GetChildren()) {
        Statement* statement = Item(child).GetData();
        if (auto* block = dynamic_cast<IfBlock*>(statement)) {
            const bool ticked = parentTicked && block->value == randomNumbers.back();
            child.SetChecked(ticked);
            CheckChildren(child, ticked, randomNumbers);
        } else if (auto* random = dynamic_cast<RandomStatement*>(statement)) {
            // Pushed even under an unticked parent, so the stack stays balanced with its
            // #ENDRANDOM.
            randomNumbers.push_back(random->GetValue());
            child.SetChecked(parentTicked);
        } else if (dynamic_cast<EndRandom*>(statement)) {
            // The bottom 0 is never popped, so an unmatched #ENDRANDOM leaves the stack usable.
            if (randomNumbers.size() > 1) {
                randomNumbers.pop_back();
            }
            child.SetChecked(parentTicked);
        }
    }
}

void RandomStatementDialog::CheckToEvaluationType()
{
    WriteEvaluationTypes(topItem_);
}

void RandomStatementDialog::WriteEvaluationTypes(const VyTreeItem& parent)
{
    for (const VyTreeItem& child : parent.GetChildren()) {
        if (auto* block = dynamic_cast<IfBlock*>(Item(child).GetData())) {
            // Every #IF is written, including those under unticked branches, which come out Never
            // because the check walk leaves them unticked.
            block->evaluation_type = child.IsChecked() ? IfBlock::Always : IfBlock::Never;
            WriteEvaluationTypes(child);
        }
    }
}

// ---- the prompt ----

void RandomStatementPrompt::Attach(VyWindow& owner)
{
    // Ask and OnEnterIdle both use owner_, so Attach must come before Ask.
    owner_ = &owner;
    owner.RegisterSingleHandler(
        WM_ENTERIDLE, [this](WPARAM wParam, LPARAM lParam) { return OnEnterIdle(wParam, lParam); }, true);
}

void RandomStatementPrompt::Arm(RandomStatementDialog* dialog)
{
    // The lock guards against OnEnterIdle reading dialog_ at the same time; clearing shown_ gives
    // each dialog its one box.
    VyCriticalSection::ScopedLock lock(lock_);
    dialog_ = dialog;
    shown_ = false;
}

VyWindow::WMResult RandomStatementPrompt::OnEnterIdle(WPARAM wParam, LPARAM lParam)
{
    RandomStatementDialog* dialog = nullptr;
    {
        VyCriticalSection::ScopedLock lock(lock_);
        if (!dialog_) {
            return WMResult::NotHandled();
        }
        // Idles from other loops or other windows are absorbed without action, and so is every
        // idle after the first.
        if (shown_ || wParam != MSGF_DIALOGBOX || reinterpret_cast<HWND>(lParam) != dialog_->GetHandle()) {
            return WMResult::Handled(0);
        }
        shown_ = true;
        dialog = dialog_;
    }
    // The dialog's thread waits in its send of this message, so the dialog lives until we return.
    dialog->TickTopItem();
    // The owner is typically disabled while the modal dialog runs; its state is remembered so it
    // can be put back.
    const bool ownerEnabled = ::IsWindowEnabled(owner_->GetHandle()) != FALSE;
    VyMessageBox(MB_OK, StringTable::Convert::MBInfoRandomDialogMessage.GetString(),
                 StringTable::Convert::MBInfoRandomDialogCaption.GetString(), MB_ICONINFORMATION)
        .ShowFor(*owner_);
    // The box gives its owner back its input when it ends; the dialog is still shown.
    if (!ownerEnabled) {
        owner_->SetEnabled(false);
    }
    return WMResult::Handled(0);
}

double RandomStatementPrompt::Ask(const std::string& chartPath, Block& rootBlock)
{
    // Without a top-level #IF, no dialog is shown and no time is counted.
    if (!RandomStatementDialog::HasIfBlock(rootBlock)) {
        return 0.0;
    }
    RandomStatementDialog dialog(chartPath, &rootBlock);
    Arm(&dialog);
    const VyDateTime start = VyDateTime::GetNow();
    try {
        dialog.ShowDialog(*owner_);
    } catch (...) {
        // Disarmed before rethrowing, so later idles do not reach a destroyed dialog.
        Arm(nullptr);
        throw;
    }
    Arm(nullptr);
    return VyDateTime::GetNow().SecondsSince(start);
}

} // namespace VELKARO
