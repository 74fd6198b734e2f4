/*
 * Tests the searcher's drag-and-drop pieces: the data object's COM behaviour (formats offered, a
 * fresh copy per GetData, enumeration, SetData), the drop source's continue and cancel rules, the
 * list move helpers, and the drop target's acceptance rule. ListDragTest builds one data object,
 * one drop source and one drop target over a report list. It registers the target, routes the
 * list's begin-drag notification into BeginListDrag, and routes the target's drop into
 * DropIntoList unless a test supplies dropCallback. The real-input tests move the actual mouse on
 * a driver thread while the test thread pumps messages and runs the drag loop.
 */
#include "vy_gtest.h"
#include "vyl/vy_control_test_support.h"
#include "vyl/vy_screenshot.h"
#include "tests/support/vy_com_object.h"
#include "tests/support/vy_drop_files.h"
#include "tests/support/vy_ole_test.h"
#include "tests/support/vy_real_input.h"
#include "tests/support/vy_unique_name.h"
#include "searcher_drag_support.h"

#include "searcher/drag_drop.h"
#include "vyl/vy_drag_drop.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_file.h"
#include "vyl/vy_list_view.h"
#include "vyl/vy_panel.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using VELKARO::Searcher::ListDataObject;
using VELKARO::Searcher::ListDropSource;
using VELKARO::Searcher::ListDropTarget;

namespace {

using ReportList = VyWindowWithStyle<VyListView, LVS_REPORT | LVS_SHOWSELALWAYS>;
// Control ID of the list; the form's notify handler is keyed on it.
const int ListId = 3002;

// One COM reference, released at the end of the scope.
template <class T>
class Held {
public:
    // Takes over an existing reference without AddRef; the destructor releases it when non-null.
    explicit Held(T* object = nullptr) : object_(object) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (object_) {
            object_->Release();
        }
    }
    T* operator->() const { return object_; }
    T* get() const { return object_; }
    // Exposes the pointer slot for COM out-parameters. It does not release a held object first, so
    // use it only on an empty Held.
    T** out() { return &object_; }

private:
    T* object_;
};

// Builds a request with no target device; lindex -1, the default, is the only index the data
// object accepts (see the cases below).
FORMATETC Request(CLIPFORMAT format, DWORD tymed, DWORD aspect = DVASPECT_CONTENT, LONG index = -1)
{
    return FORMATETC{format, nullptr, aspect, index, tymed};
}

// Copies the locked block so its bytes can be compared after the medium is released.
std::vector<char> BytesOf(HGLOBAL block)
{
    const SIZE_T size = ::GlobalSize(block);
    const char* bytes = static_cast<const char*>(::GlobalLock(block));
    std::vector<char> copy(bytes, bytes + size);
    ::GlobalUnlock(block);
    return copy;
}

using VyTest::OleTest;

// ---- the data object's COM contract ----

using ListDataObjectTest = OleTest;

TEST_F(ListDataObjectTest, FileListIsTheHeaderThePathsAndTwoZeroBytes)
{
    Held<ListDataObject> data(new ListDataObject());
    data->SetFiles({"A", "BC"});
    FORMATETC format = Request(CF_HDROP, TYMED_HGLOBAL);
    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    // A null pUnkForRelease leaves the block to the receiver, which ReleaseStgMedium then frees.
    EXPECT_EQ(medium.pUnkForRelease, nullptr);
    const std::vector<char> expected{20, 0, 0, 0, 0, 0,   0,   0,   0, 0, 0, 0, 0, 0,
                                     0,  0, 0, 0, 0, 0, 'A', 0, 'B', 'C', 0, 0, 0, 0};
    EXPECT_EQ(BytesOf(medium.hGlobal), expected);
    // The same block parsed back into paths must give the list that was set.
    EXPECT_EQ(VyTest::PathsOfDropFiles(medium.hGlobal), (std::vector<std::string>{"A", "BC"}));
    ::ReleaseStgMedium(&medium);

    // Each answer is a copy of its own; a new list replaces the old.
    data->SetFiles({"C:\\charts\\a.bms"});
    STGMEDIUM first{};
    STGMEDIUM second{};
    ASSERT_EQ(data->GetData(&format, &first), S_OK);
    ASSERT_EQ(data->GetData(&format, &second), S_OK);
    // Different handles show that each GetData allocates its own block, so releasing one leaves
    // the other valid.
    EXPECT_NE(first.hGlobal, second.hGlobal);
    EXPECT_EQ(VyTest::PathsOfDropFiles(second.hGlobal), (std::vector<std::string>{"C:\\charts\\a.bms"}));
    ::ReleaseStgMedium(&first);
    ::ReleaseStgMedium(&second);
}

TEST_F(ListDataObjectTest, FoldersAloneOfferNoFileList)
{
    // An empty list would still read as one empty file name.
    Held<ListDataObject> data(new ListDataObject());
    data->SetFiles({"A"});
    // Clearing after a non-empty list shows that SetFiles({}) withdraws CF_HDROP rather than
    // keeping the old paths.
    data->SetFiles({});
    FORMATETC format = Request(CF_HDROP, TYMED_HGLOBAL);
    EXPECT_EQ(data->QueryGetData(&format), DV_E_FORMATETC);
    STGMEDIUM medium{};
    EXPECT_EQ(data->GetData(&format, &medium), DV_E_FORMATETC);
    // The list-item format is still offered with no files at all.
    FORMATETC item = VELKARO::Searcher::MakePrivateFormatEtc(data->GetPrivateFormat());
    EXPECT_EQ(data->QueryGetData(&item), S_OK);
}

TEST_F(ListDataObjectTest, GetDataAndQueryGetDataCheckFormatAspectIndexAndMedium)
{
    Held<ListDataObject> empty(new ListDataObject());
    Held<ListDataObject> withFiles(new ListDataObject());
    withFiles->SetFiles({"A"});
    // Registering the same name returns the same id within a session, so this matches the object's
    // format only if it registers that name.
    const auto privateFormat = static_cast<CLIPFORMAT>(::RegisterClipboardFormatA("VYVC_LIST_ITEM"));
    EXPECT_EQ(withFiles->GetPrivateFormat(), privateFormat);
    // Each case names the object, the request, the HRESULT both QueryGetData and GetData must
    // return, and on success the tymed of the returned medium.
    struct Case {
        const char* name;
        ListDataObject* data;
        FORMATETC format;
        HRESULT expected;
        DWORD medium;
    };
    // CF_HDROP is met with TYMED_HGLOBAL whenever the request includes it; the list item is met
    // only with TYMED_NULL, and a bad aspect or index fails before the medium is checked.
    const Case cases[] = {
        {"files", withFiles.get(), Request(CF_HDROP, TYMED_HGLOBAL), S_OK, TYMED_HGLOBAL},
        {"files among other media", withFiles.get(), Request(CF_HDROP, TYMED_HGLOBAL | TYMED_ISTREAM), S_OK,
         TYMED_HGLOBAL},
        {"files before any were set", empty.get(), Request(CF_HDROP, TYMED_HGLOBAL), DV_E_FORMATETC, 0},
        {"files as a stream", withFiles.get(), Request(CF_HDROP, TYMED_ISTREAM), DV_E_TYMED, 0},
        {"files as an icon", withFiles.get(), Request(CF_HDROP, TYMED_HGLOBAL, DVASPECT_ICON), DV_E_DVASPECT, 0},
        {"one page of the files", withFiles.get(), Request(CF_HDROP, TYMED_HGLOBAL, DVASPECT_CONTENT, 0),
         DV_E_LINDEX, 0},
        {"list item", empty.get(), Request(privateFormat, TYMED_NULL), S_OK, TYMED_NULL},
        {"list item in global memory", withFiles.get(), Request(privateFormat, TYMED_HGLOBAL), DV_E_TYMED, 0},
        {"list item as a thumbnail", withFiles.get(), Request(privateFormat, TYMED_NULL, DVASPECT_THUMBNAIL),
         DV_E_DVASPECT, 0},
        {"text", withFiles.get(), Request(CF_TEXT, TYMED_HGLOBAL), DV_E_FORMATETC, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FORMATETC format = c.format;
        EXPECT_EQ(c.data->QueryGetData(&format), c.expected);
        STGMEDIUM medium{};
        // Seeded so that a success leaving tymed untouched would fail the medium check. Failed
        // calls are never released.
        medium.tymed = 0xFFFF;
        EXPECT_EQ(c.data->GetData(&format, &medium), c.expected);
        if (c.expected == S_OK) {
            EXPECT_EQ(medium.tymed, c.medium);
            ::ReleaseStgMedium(&medium);
        }
    }
    FORMATETC format = Request(CF_HDROP, TYMED_HGLOBAL);
    // A null medium and a null format both give E_INVALIDARG.
    EXPECT_EQ(withFiles->GetData(&format, nullptr), E_INVALIDARG);
    STGMEDIUM medium{};
    EXPECT_EQ(withFiles->GetData(nullptr, &medium), E_INVALIDARG);
}

TEST_F(ListDataObjectTest, EveryEnumFormatEtcStartsAFreshEnumeration)
{
    Held<ListDataObject> data(new ListDataObject());
    data->SetFiles({"A"});
    Held<IEnumFORMATETC> first;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, first.out()), S_OK);
    FORMATETC formats[4];
    ULONG fetched = 0;
    // Asking for 4 of 2 formats gives S_FALSE with fetched 2. The spent enumerator then answers
    // S_FALSE, even for one format with a null count.
    EXPECT_EQ(first->Next(4, formats, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(first->Next(1, formats, nullptr), S_FALSE);

    // A consumer that enumerates again, or a second one at the same time, sees every format.
    Held<IEnumFORMATETC> second;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, second.out()), S_OK);
    // A distinct enumerator object, starting again from the first format.
    EXPECT_NE(first.get(), second.get());
    ASSERT_EQ(second->Next(1, formats, &fetched), S_OK);
    EXPECT_EQ(fetched, 1u);
    // The list-item format comes first, then CF_HDROP.
    EXPECT_EQ(formats[0].cfFormat, data->GetPrivateFormat());
    EXPECT_EQ(formats[0].tymed, static_cast<DWORD>(TYMED_NULL));
    ASSERT_EQ(second->Next(1, formats, &fetched), S_OK);
    EXPECT_EQ(formats[0].cfFormat, CF_HDROP);
    EXPECT_EQ(formats[0].tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    EXPECT_EQ(formats[0].dwAspect, static_cast<DWORD>(DVASPECT_CONTENT));
    EXPECT_EQ(formats[0].lindex, -1);
    EXPECT_EQ(formats[0].ptd, nullptr);
    EXPECT_EQ(second->Next(1, formats, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(second->Reset(), S_OK);
    EXPECT_EQ(second->Next(2, formats, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    // Several formats need the count of those given.
    EXPECT_EQ(second->Next(2, formats, nullptr), E_INVALIDARG);

    Held<IEnumFORMATETC> settable;
    // Only DATADIR_GET is enumerable, and the failed call writes null to the out pointer.
    EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, settable.out()), E_NOTIMPL);
    EXPECT_EQ(settable.get(), nullptr);
}

TEST_F(ListDataObjectTest, WithoutFilesOnlyTheListItemFormatIsEnumerated)
{
    Held<ListDataObject> data(new ListDataObject());
    Held<IEnumFORMATETC> formats;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, formats.out()), S_OK);
    FORMATETC format[2];
    ULONG fetched = 0;
    // Asking for 2 yields 1 and S_FALSE, because CF_HDROP is not listed without files.
    EXPECT_EQ(formats->Next(2, format, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(format[0].cfFormat, data->GetPrivateFormat());
}

TEST_F(ListDataObjectTest, AnswersForItsOwnInterfacesAndCountsReferences)
{
    // A raw pointer whose count is checked by hand; it starts at one reference.
    auto* data = new ListDataObject();
    struct Case {
        const char* name;
        IID id;
        bool answered;
    };
    const Case cases[] = {
        {"IUnknown", IID_IUnknown, true},
        {"IDataObject", IID_IDataObject, true},
        {"IEnumFORMATETC", IID_IEnumFORMATETC, false},
        {"IDropTarget", IID_IDropTarget, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded non-null so the test proves that a refused query writes null.
        void* object = reinterpret_cast<void*>(1);
        if (c.answered) {
            ASSERT_EQ(data->QueryInterface(c.id, &object), S_OK);
            // Both IUnknown and IDataObject give the same IDataObject pointer; the Release after
            // each returns the count to 1.
            EXPECT_EQ(object, static_cast<IDataObject*>(data));
            EXPECT_EQ(data->Release(), 1u);
        } else {
            EXPECT_EQ(data->QueryInterface(c.id, &object), E_NOINTERFACE);
            EXPECT_EQ(object, nullptr);
        }
    }
    EXPECT_EQ(data->AddRef(), 2u);
    EXPECT_EQ(data->Release(), 1u);
    // The final Release reaches 0, after which data must not be touched.
    EXPECT_EQ(data->Release(), 0u);
}

TEST_F(ListDataObjectTest, SetDataKeepsACopyOfFilesAndStoresNothingForTheListItem)
{
    Held<ListDataObject> data(new ListDataObject());
    FORMATETC files = Request(CF_HDROP, TYMED_HGLOBAL);
    STGMEDIUM given{};
    given.tymed = TYMED_HGLOBAL;
    // MakeFileListBlock builds a CF_HDROP block from the paths.
    given.hGlobal = VELKARO::Searcher::MakeFileListBlock({"X"});
    // Without release the caller keeps its block: the object holds a copy.
    ASSERT_EQ(data->SetData(&files, &given, FALSE), S_OK);
    ::GlobalFree(given.hGlobal);
    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&files, &medium), S_OK);
    EXPECT_EQ(VyTest::PathsOfDropFiles(medium.hGlobal), std::vector<std::string>{"X"});
    ::ReleaseStgMedium(&medium);

    FORMATETC item = VELKARO::Searcher::MakePrivateFormatEtc(data->GetPrivateFormat());
    STGMEDIUM nothing{};
    // The list-item format takes an empty TYMED_NULL medium and keeps nothing from it.
    EXPECT_EQ(data->SetData(&item, &nothing, FALSE), S_OK);
    FORMATETC text = Request(CF_TEXT, TYMED_HGLOBAL);
    // An unknown format gives E_FAIL and files on a stream give DV_E_TYMED. Neither replaces the
    // stored files, as the last check shows.
    EXPECT_EQ(data->SetData(&text, &given, FALSE), E_FAIL);
    STGMEDIUM stream{};
    stream.tymed = TYMED_ISTREAM;
    EXPECT_EQ(data->SetData(&files, &stream, FALSE), DV_E_TYMED);
    // The files are still the last ones set.
    ASSERT_EQ(data->GetData(&files, &medium), S_OK);
    EXPECT_EQ(VyTest::PathsOfDropFiles(medium.hGlobal), std::vector<std::string>{"X"});
    ::ReleaseStgMedium(&medium);
}

TEST_F(OleTest, DropSourceDropsOnReleaseAndCancelsOnEscape)
{
    Held<ListDropSource> source(new ListDropSource());
    struct Case {
        BOOL escape;
        DWORD keys;
        HRESULT expected;
    };
    // Escape wins even with the button held. A missing MK_LBUTTON drops, including when only the
    // right button is down. A held left button continues whatever other keys are down.
    const Case cases[] = {
        {FALSE, MK_LBUTTON, S_OK},
        {FALSE, MK_LBUTTON | MK_SHIFT, S_OK},
        {FALSE, 0, DRAGDROP_S_DROP},
        {FALSE, MK_RBUTTON, DRAGDROP_S_DROP},
        {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {TRUE, 0, DRAGDROP_S_CANCEL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.expected) << c.escape << " " << c.keys;
    }
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
    void* object = nullptr;
    // Releases the reference that QueryInterface added.
    ASSERT_EQ(source->QueryInterface(IID_IDropSource, &object), S_OK);
    source->Release();
    // The drop source answers for IDropSource but not for IDataObject.
    EXPECT_EQ(source->QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
}

// ---- the list ----

// A data object of another program: files, no list-item format.
class ForeignData : public VyTest::EmptyDataObject {
public:
    // Says yes to CF_HDROP only, so the list-item format query fails, which is what the target
    // checks before accepting a drag.
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
};

// The main window's part in a test: one data object, drop source and drop target over a list
// on the shared form, the begin-drag notification wired to the drag and the drop to the move.
class ListDragTest : public VyWindowTest::SharedFormTest {
protected:
    void SetUp() override
    {
        // OLE must be initialised on this thread before drop targets are registered and drag loops
        // run.
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        data_ = new ListDataObject();
        source_ = new ListDropSource();
        target_ = new ListDropTarget(list_, dragImage_);
        MakeChild(list_, ListId);
        list_.SetFullRowSelect(true);
        list_.AddColumn().SetText("Name");
        list_.GetColumn(0).SetWidth(200);
        list_.AddColumn().SetText("Note");
        list_.GetColumn(1).SetWidth(200);
        // Registered after MakeChild, so the list window already exists.
        VyDragDrop::RegisterTarget(list_, target_);
        // A test-supplied dropCallback replaces the real move, letting tests watch the drop or
        // make it throw.
        target_->SetDropCallback([this] {
            if (dropCallback) {
                dropCallback();
            } else {
                VELKARO::Searcher::DropIntoList(list_, *data_, dragImage_);
            }
        });
        // Only LVN_BEGINDRAG is handled. BeginListDrag runs the whole drag loop, so dragEnded is
        // set only after it returns, and a throw skips it, which the failure test relies on.
        form->AddNotifyHandler(ListId, [this](NMHDR* header) {
            if (header->code != static_cast<UINT>(LVN_BEGINDRAG)) {
                return VyWindow::WMResult::NotHandled();
            }
            dragStarted = true;
            VELKARO::Searcher::BeginListDrag(list_, *reinterpret_cast<NMLISTVIEW*>(header), *data_, *source_,
                                             dragImage_, [this](LPARAM row) -> std::optional<std::string> {
                                                 auto found = files.find(static_cast<int>(row));
                                                 if (found == files.end()) {
                                                     return std::nullopt;
                                                 }
                                                 return found->second;
                                             });
            dragEnded = true;
            return VyWindow::WMResult::Handled(0);
        });
    }
    void TearDown() override
    {
        // Swaps in a no-op handler before the list is destroyed, so late notifications do not
        // reach this fixture's drag code.
        form->AddNotifyHandler(ListId, [](NMHDR*) { return VyWindow::WMResult::NotHandled(); });
        DestroyChild(list_);
        // The three references made in SetUp are released only after the list and its registration
        // are gone.
        data_->Release();
        source_->Release();
        target_->Release();
        ::OleUninitialize();
    }

    // Rows named "r0", "r1", ...; each row's application value is its first index, so that
    // the order after a move reads as the original indexes.
    void Fill(int count)
    {
        list_.DeleteAllItems();
        for (int i = 0; i < count; ++i) {
            VyListViewItem item = list_.AddItem();
            item.SetText("r" + std::to_string(i));
            item.SetSubItemText(1, "note " + std::to_string(i));
            // Sets lParam on the index AddItem returned, so each row carries its first position.
            LVITEMA value{};
            value.mask = LVIF_PARAM;
            value.iItem = item.GetIndex();
            value.lParam = i;
            item.SetItem(&value);
        }
    }
    std::vector<int> Order()
    {
        std::vector<int> order;
        for (int i = 0; i < list_.GetItemCount(); ++i) {
            const LPARAM value = list_.GetItem(i).GetParam();
            order.push_back(static_cast<int>(value));
            // The texts must still match the value, so a move that shifted the value without its
            // texts fails.
            EXPECT_EQ(list_.GetItem(i).GetText(), "r" + std::to_string(value));
            EXPECT_EQ(list_.GetItem(i).GetSubItemText(1), "note " + std::to_string(value));
        }
        return order;
    }
    void Select(const std::vector<int>& rows)
    {
        for (int i = 0; i < list_.GetItemCount(); ++i) {
            list_.GetItem(i).SetSelected(false);
        }
        for (int row : rows) {
            list_.GetItem(row).SetSelected(true);
        }
    }
    // The centre of a row's label in screen coordinates.
    POINT RowPoint(int row)
    {
        RECT rectangle{};
        // LVM_GETITEMRECT reads the wanted part from left on input; LVIR_LABEL asks for the
        // label's bounds.
        rectangle.left = LVIR_LABEL;
        list_.SendMessage(LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rectangle));
        // 20 pixels in from the label's left edge, halfway down the row.
        return list_.ClientToScreen(POINT{rectangle.left + 20, (rectangle.top + rectangle.bottom) / 2});
    }
    // Shows the drag image of a row over the list as a drag of this list would.
    void BeginImageOf(int row)
    {
        dragImage_ = list_.GetItem(row).CreateDragImage();
        // BeginDrag then DragEnter puts the image in the dragging and showing state that
        // DropIntoList checks.
        dragImage_.BeginDrag(0, 0, 0);
        dragImage_.DragEnter(list_, 10, 10);
    }
    // Ends whatever DropIntoList left running, hiding before ending.
    void EndImage()
    {
        if (dragImage_.IsShowing()) {
            dragImage_.DragLeave();
        }
        if (dragImage_.IsDragging()) {
            dragImage_.EndDrag();
        }
    }
    // Presses on the row, drags past the threshold, and lets the rest of the gesture run on
    // the driver thread while this thread runs the list and the drag loop.
    void Drag(int row, const std::function<void()>& gesture)
    {
        dragStarted = false;
        dragEnded = false;
        std::atomic<bool> driven{false};
        const POINT start = RowPoint(row);
        VyFunctionThread driver([&] {
            // The driver waits for dragStarted before the gesture, so the movement starts only
            // once this thread has entered the drag loop.
            SearcherTest::PressDragAndRelease(start, [&] { return dragStarted.load(); }, gesture);
            driven = true;
        });
        driver.Start();
        // Stops when the driver is done and either no drag began or the drag loop returned, giving
        // up after 20 seconds. Pumping here delivers the begin-drag notification and runs the drag
        // loop.
        const bool ended = VyWindowTest::PumpUntil([&] { return driven && (!dragStarted || dragEnded); }, 20000);
        driver.Wait();
        EXPECT_TRUE(ended) << "the drag did not end";
        EXPECT_TRUE(dragStarted) << "the list began no drag";
        // A further 200 ms of pumping lets the messages that follow the drag arrive before the
        // checks.
        VyWindowTest::PumpUntil([] { return false; }, 200);
    }

    ReportList list_;
    VyListViewDragImage dragImage_;
    ListDataObject* data_ = nullptr;
    ListDropSource* source_ = nullptr;
    ListDropTarget* target_ = nullptr;
    std::map<int, std::string> files;
    std::function<void()> dropCallback;
    // Atomic because the driver thread reads it while this thread writes it.
    std::atomic<bool> dragStarted{false};
    std::atomic<bool> dragEnded{false};
};

// The drags that the display's mouse and keyboard drive run alone (see the test entries).
using ListDragRealInputTest = ListDragTest;

TEST_F(ListDragTest, MoveItemsPutsTheRowBeforeTheTargetRow)
{
    struct Case {
        int from;
        int to;
        std::vector<int> order;
    };
    // The row goes before the target index counted in the list before the move. For example, 1 to
    // 4 takes row 1 out and puts it before old row 4, giving 0, 2, 3, 1, 4. Moving 2 to 3 changes
    // nothing, since row 2 already sits right before row 3.
    const Case cases[] = {
        {1, 4, {0, 2, 3, 1, 4}},
        {4, 0, {4, 0, 1, 2, 3}},
        {3, 1, {0, 3, 1, 2, 4}},
        // Already there, or outside the list: nothing moves.
        {2, 2, {0, 1, 2, 3, 4}},
        {2, 3, {0, 1, 2, 3, 4}},
        {2, -1, {0, 1, 2, 3, 4}},
        {2, 5, {0, 1, 2, 3, 4}},
        {5, 0, {0, 1, 2, 3, 4}},
        {-1, 0, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        Fill(5);
        // Row 1 gets image 7, which must end up on whichever row holds value 1.
        list_.GetItem(1).SetImage(7);
        VELKARO::Searcher::MoveItems(list_, c.from, c.to);
        EXPECT_EQ(Order(), c.order);
        for (int i = 0; i < 5; ++i) {
            if (c.order[i] == 1) {
                EXPECT_EQ(list_.GetItem(i).GetImage(), 7) << "the image travels with its row";
            }
        }
    }
}

TEST_F(ListDragTest, DropMovesTheDraggedRowsBeforeTheHighlightedRow)
{
    struct Case {
        std::vector<int> dragged;
        int highlighted;
        std::vector<int> order;
    };
    // The dragged rows keep their order and land before the highlighted row. For example, {0, 4}
    // on 2 gives 1, 0, 4, 2, 3. A drop on the block itself or on the row right after it changes
    // nothing.
    const Case cases[] = {
        {{1, 2}, 4, {0, 3, 1, 2, 4}},
        {{1, 2}, 0, {1, 2, 0, 3, 4}},
        {{1, 3}, 0, {1, 3, 0, 2, 4}},
        {{0, 4}, 2, {1, 0, 4, 2, 3}},
        // Next to themselves, or no row highlighted: nothing changes.
        {{1, 2}, 2, {0, 1, 2, 3, 4}},
        {{1, 2}, 3, {0, 1, 2, 3, 4}},
        {{1, 2}, -1, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("on " + std::to_string(c.highlighted));
        Fill(5);
        // The dragged rows are set straight through the reference GetItemIndexes returns rather
        // than by a real drag.
        data_->GetItemIndexes() = c.dragged;
        // Starts an image drag first, since the drop only acts while this list's drag is on.
        BeginImageOf(c.dragged.front());
        if (c.highlighted >= 0) {
            list_.GetItem(c.highlighted).SetDropHighlighted(true);
            dragImage_.SetDropTarget(list_.GetItem(c.highlighted));
        }
        VELKARO::Searcher::DropIntoList(list_, *data_, dragImage_);
        EXPECT_EQ(Order(), c.order);
        // After the drop the image is hidden and ended and no row stays highlighted.
        EXPECT_FALSE(dragImage_.IsShowing());
        EXPECT_FALSE(dragImage_.IsDragging());
        EXPECT_FALSE(list_.GetNextDropHighlighted(-1).IsValid());
        // Cleans up in case a case left the image running.
        EndImage();
    }
    // Without a drag of this list on, a drop does nothing.
    Fill(5);
    data_->GetItemIndexes() = {1, 2};
    list_.GetItem(4).SetDropHighlighted(true);
    VELKARO::Searcher::DropIntoList(list_, *data_, dragImage_);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ListDragTest, TargetTakesOnlyDragsThatBeganInThisList)
{
    Fill(3);
    const POINT over = RowPoint(1);
    const POINTL point{over.x, over.y};
    bool dropped = false;
    dropCallback = [&] { dropped = true; };

    // Files from another program.
    ForeignData foreign;
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // A foreign drag is answered with S_OK but DROPEFFECT_NONE. Its Drop gives E_FAIL and never
    // reaches the callback.
    EXPECT_EQ(target_->DragEnter(&foreign, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target_->DragOver(MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(target_->Drop(&foreign, 0, point, &effect), E_FAIL);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_FALSE(dropped);

    // A list drag of another searcher: the format is there, but this list's drag is off.
    effect = DROPEFFECT_MOVE;
    // The list-item format alone is not enough: with no image drag on, the target refuses and
    // shows nothing.
    EXPECT_EQ(target_->DragEnter(data_, MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_FALSE(dragImage_.IsShowing());

    // This list's own drag: shown, and the row under the point is highlighted.
    dragImage_ = list_.GetItem(0).CreateDragImage();
    dragImage_.BeginDrag(0, 0, 0);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target_->DragEnter(data_, MK_LBUTTON, point, &effect), S_OK);
    // Of COPY and MOVE offered, only MOVE is kept.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_TRUE(dragImage_.IsShowing());
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target_->DragOver(MK_LBUTTON, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(list_.GetNextDropHighlighted(-1).GetIndex(), 1);
    EXPECT_EQ(dragImage_.GetDropTarget().GetIndex(), 1);
    // Over empty space the highlight goes.
    const POINT below = list_.ClientToScreen(POINT{30, list_.GetClientHeight() - 5});
    EXPECT_EQ(target_->DragOver(MK_LBUTTON, POINTL{below.x, below.y}, &effect), S_OK);
    EXPECT_FALSE(list_.GetNextDropHighlighted(-1).IsValid());
    EXPECT_EQ(target_->DragLeave(), S_OK);
    EXPECT_FALSE(dragImage_.IsShowing());
    // Drop is still accepted after DragLeave while this list's drag is on, and it runs the
    // callback.
    EXPECT_EQ(target_->Drop(data_, 0, point, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_TRUE(dropped);
    // The callback here only records the drop, so the image is ended by hand.
    EndImage();
}

TEST_F(ListDragRealInputTest, DraggingRowsInsideTheListReordersThem)
{
    Fill(5);
    // With rows 1 and 2 selected, dragging row 1 onto row 4 moves both.
    Select({1, 2});
    Drag(1, [&] {
        const POINT from = RowPoint(1);
        SearcherTest::Glide(from, RowPoint(4));
        ::Sleep(300);
        VyScreenshot::SaveWindow(form->GetHandle(), VY_TEST_BINARY_DIR "/searcher_list_drag.png");
    });
    EXPECT_EQ(Order(), (std::vector<int>{0, 3, 1, 2, 4}));
    // The data object still holds the dragged rows' original indexes after the drop.
    EXPECT_EQ(data_->GetItemIndexes(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(dragImage_.IsDragging());
    EXPECT_FALSE(list_.GetNextDropHighlighted(-1).IsValid());
}

TEST_F(ListDragRealInputTest, EscapeCancelsTheDragWithoutChanges)
{
    Fill(5);
    Select({1, 2});
    bool dropped = false;
    dropCallback = [&] { dropped = true; };
    Drag(1, [&] {
        SearcherTest::Glide(RowPoint(1), RowPoint(4));
        ::Sleep(200);
        // Escape during the drag makes the drop source cancel, so no drop happens.
        VyTest::PressKey(VK_ESCAPE);
        ::Sleep(300);
    });
    EXPECT_FALSE(dropped);
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(dragImage_.IsDragging());
    EXPECT_FALSE(dragImage_.IsShowing());
}

TEST_F(ListDragRealInputTest, FailureInTheDropComesOutOfTheDragAndEndsTheImage)
{
    Fill(5);
    Select({1});
    // The drop throws. This test pumps messages itself, instead of calling Drag, so it can catch
    // what comes out of PumpMessages.
    dropCallback = [] { throw VyWindowsSystemCallException("::InDrop", 5, "test", 1); };
    bool raised = false;
    dragStarted = false;
    dragEnded = false;
    std::atomic<bool> driven{false};
    const POINT start = RowPoint(1);
    VyFunctionThread driver([&] {
        SearcherTest::PressDragAndRelease(start, [&] { return dragStarted.load(); }, [&] {
            SearcherTest::Glide(POINT{start.x + 12, start.y + 6}, RowPoint(4));
            ::Sleep(200);
        });
        driven = true;
    });
    driver.Start();
    const DWORD begin = ::GetTickCount();
    // Pumps for at least 500 ms and until the driver is done, catching the failure each time it
    // appears, with a hard stop at 20 seconds.
    while (!driven || ::GetTickCount() - begin < 500) {
        try {
            VyForm::PumpMessages();
        } catch (const VyWindowsSystemCallException& e) {
            EXPECT_STREQ(e.GetFunctionName(), "::InDrop");
            raised = true;
        }
        if (::GetTickCount() - begin > 20000) {
            break;
        }
        ::Sleep(2);
    }
    driver.Wait();
    EXPECT_TRUE(dragStarted);
    EXPECT_TRUE(raised) << "the drop callback's failure was lost";
    // dragEnded stays false when the failure passed through BeginListDrag instead of being
    // swallowed there.
    EXPECT_FALSE(dragEnded) << "the begin-drag handler carried on after the failure";
    EXPECT_FALSE(dragImage_.IsDragging());
    EXPECT_FALSE(dragImage_.IsShowing());
    // No WM_QUIT may be left queued by the failure.
    EXPECT_FALSE(VyWindowTest::HasQuitMessage());
}

TEST_F(ListDragRealInputTest, DragIntoAnotherProcessDeliversTheFilesAndTheListItemFormat)
{
    Fill(3);
    // Row 1 is a folder: it travels as a dragged row, not as a file.
    files = {{0, "C:\\charts\\one.bms"}, {2, "C:\\charts\\three.bme"}};
    Select({0, 1, 2});
    const RECT formArea = form->GetRectangle();
    // A 300 by 300 area 40 pixels to the right of the form, where the probe window waits.
    const RECT area{formArea.right + 40, formArea.top, formArea.right + 340, formArea.top + 300};
    SearcherTest::DropProbe probe(area);
    ASSERT_TRUE(probe.WaitUntilReady()) << "the probe did not come up";
    Drag(1, [&] {
        SearcherTest::Glide(RowPoint(1), POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2}, 12);
        ::Sleep(300);
    });
    ASSERT_TRUE(probe.WaitUntilDone());
    // The probe lists each CF_HDROP path, a line for the list-item format and the number of
    // formats it saw.
    EXPECT_EQ(probe.Result(), "file C:\\charts\\one.bms\n"
                              "file C:\\charts\\three.bme\n"
                              "private 00000000 00000000\n"
                              "formats 2\n");
    // Nothing leaves the list after a drag to another window.
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2}));
    // The data object still holds all three selected rows, folder included.
    EXPECT_EQ(data_->GetItemIndexes(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(list_.GetNextDropHighlighted(-1).IsValid());
}

} // namespace
