// The process-wide registries and maps that several threads use at once: the window registry,
// the virtual-machine registry, the type tags and the locked map under the form, message-box
// and property-sheet maps. Each is hammered from several threads at the same time.
#include "vy_gtest.h"
#include "vyl/vy_handle_map.h"
#include "vyl/vy_squirrel_object.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "vyl/vy_thread.h"
#include "vyl/vy_window.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

constexpr int Threads = 4;

// Runs the work on several threads at once, released together, and waits for all of them.
void OnThreads(const std::function<void(int)>& work)
{
    HANDLE go = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::unique_ptr<VyFunctionThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.push_back(std::make_unique<VyFunctionThread>([&work, go, t] {
            ::WaitForSingleObject(go, INFINITE);
            work(t);
        }));
        threads.back()->Start();
    }
    ::SetEvent(go);
    for (auto& thread : threads) {
        thread->Wait();
    }
    ::CloseHandle(go);
}

TEST(LockedRegistries, TheWindowRegistryKeepsEveryThreadsEntries)
{
    // Handles and objects that no window has: the registry only stores and compares them.
    std::atomic<int> wrong{0};
    static char objects[Threads][64];
    OnThreads([&](int t) {
        auto* object = reinterpret_cast<VyWindow*>(&objects[t][0]);
        for (uintptr_t i = 1; i <= 20000; ++i) {
            const auto handle = reinterpret_cast<HWND>((static_cast<uintptr_t>(t + 1) << 40) | i);
            VyWindow::RegisterObject(handle, object);
            if (VyWindow::FindObject(handle) != object) {
                ++wrong;
            }
            VyWindow::UnregisterObject(handle, object);
            if (VyWindow::FindObject(handle) != nullptr) {
                ++wrong;
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

TEST(LockedRegistries, EveryMachineIsFoundFromItsHandle)
{
    std::atomic<int> wrong{0};
    OnThreads([&](int) {
        for (int i = 0; i < 100; ++i) {
            VySquirrel::VirtualMachine machine(256);
            if (&VySquirrel::VirtualMachine::FromHandle(machine.GetHandle()) != &machine) {
                ++wrong;
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

template <int N>
struct Tagged {
};

TEST(LockedRegistries, TypeTagsAreOnePerClassOnEveryThread)
{
    const std::vector<const std::type_info*> types{&typeid(Tagged<0>), &typeid(Tagged<1>), &typeid(Tagged<2>),
                                                   &typeid(Tagged<3>), &typeid(Tagged<4>), &typeid(Tagged<5>)};
    std::vector<VySquirrel::TypeTagPointer> tags[Threads];
    OnThreads([&](int t) {
        for (int round = 0; round < 2000; ++round) {
            for (const auto* type : types) {
                const auto tag = VySquirrel::GetTypeTagOf(*type);
                if (round == 0) {
                    tags[t].push_back(tag);
                }
            }
        }
    });
    for (int t = 1; t < Threads; ++t) {
        ASSERT_EQ(tags[t].size(), types.size());
        for (size_t i = 0; i < types.size(); ++i) {
            EXPECT_TRUE(tags[t][i] == tags[0][i]) << "thread " << t << ", type " << i;
        }
    }
    for (size_t i = 1; i < types.size(); ++i) {
        EXPECT_FALSE(tags[0][i] == tags[0][0]);
    }
}

TEST(LockedRegistries, TheLockedMapUnderTheThreadMapsKeepsEveryThreadsEntries)
{
    // The form, message-box and property-sheet maps are this map, keyed by handle or thread.
    VyLockedMap<DWORD, int*> map;
    std::atomic<int> wrong{0};
    static int values[Threads];
    OnThreads([&](int t) {
        for (DWORD i = 0; i < 20000; ++i) {
            const DWORD key = (static_cast<DWORD>(t) << 24) | i;
            map.Assign(key, &values[t]);
            map.Insert(key, nullptr); // never replaces
            if (map.Find(key) != &values[t] || !map.Contains(key)) {
                ++wrong;
            }
            if (i % 2 == 0) {
                map.EraseIfValue(key, &values[t]);
            } else {
                map.Erase(key);
            }
            if (map.Contains(key)) {
                ++wrong;
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
