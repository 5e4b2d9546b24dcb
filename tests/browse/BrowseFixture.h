#pragma once
// What the browse tests share: a fresh data folder per test, people and relations stored as
// another procedure would store them, the browse and the forms as the user sees them, and a
// helper process that plays another station.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Station.h"
#include "core/Window.h"
#include "testing/Headless.h"

namespace browsetest {

inline constexpr char BrowseStructure[] = "BROWSEBYNAME$BROWSEWINDOW";
inline constexpr char PersonFormStructure[] = "UPDATEPROC$FORMWINDOW";
inline constexpr char RelationFormStructure[] = "ZEVEZICUPDATE$FORMWINDOW";

struct Person {
    std::string name, addr1, addr2, addr3;
    std::int16_t family = 0;
    friend bool operator==(const Person&, const Person&) = default;
};

struct Relation {
    std::int16_t family = 0;
    std::string name;
    friend bool operator==(const Relation&, const Relation&) = default;
};

// A call of a procedure on a logical thread of its own, as a caller would make it: the
// buffers are set up, GLO::REQUEST set just before the call and GLO::RESPONSE read just after.
struct DirectCall {
    std::int32_t response = -1; // -1 while the procedure runs
    Person person;              // the record buffers as the procedure left them
    Relation relation;
    bool returned() const { return response >= 0; }
};

class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stores the people and relations in the order given (rowids follow it).
    void store(const std::vector<Person>& people, const std::vector<Relation>& relations = {});
    // `n` people "Person 01" ... "Person n" (address "Street i"), stored in reverse order.
    void storeNumbered(int n);
    // The files as they are now, people in name order, relations in family and name order.
    std::vector<Person> storedPeople();
    std::vector<Relation> storedRelations();
    // Deletes or changes a person as another window of this program would, on a thread of its
    // own (the browse under test sees it only when it reloads).
    void deleteStored(const std::string& name);

    rt::Window& openBrowse();
    rt::Window* browse() const { return ui.window(BrowseStructure); }
    rt::Window* personForm() const { return ui.window(PersonFormStructure); }
    rt::Window* relationForm() const { return ui.window(RelationFormStructure); }

    // `procedure` called with `request` on a thread of its own after `prepare` set up the buffers.
    void callDirect(DirectCall& call, std::int32_t request, void (*procedure)(), std::function<void()> prepare = {});

    // A list's first column, row by row, as shown.
    std::vector<std::string> names(const rt::Window& window, int listField) const;
    std::string highlightedName(const rt::Window& window, int listField) const;
    // Names "Person from" ... "Person to".
    static std::vector<std::string> numbered(int from, int to);
    static std::string numberedName(int i);

    // Every message box caption shown since the last call.
    std::vector<std::string> newMessages();

    QTemporaryDir dir; // outlives the procedures, which hold its files open until they end

private:
    std::unique_ptr<rt::testing::Headless> headless_ = std::make_unique<rt::testing::Headless>();
    std::size_t messagesSeen_ = 0;

protected:
    // The user; ended (with every procedure still running) at the end of the test.
    rt::testing::Headless& ui = *headless_;
};

// Another station that holds the people file in a transaction (so no one else can write it)
// from its start until it is destroyed.
class HoldingStation {
public:
    explicit HoldingStation(const std::string& dataDir);
    bool holding() const { return holding_; }

private:
    Station station_; // lets go when its input closes, at the end
    bool holding_;
};

} // namespace browsetest
