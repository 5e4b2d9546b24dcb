/*
 * Fills the people and relations files with made-up records drawn from fixed word lists.
 * writeSampleData empties both files, then for each person builds the record in NPD, hands it to
 * the bulk load, and does the same in CHI for each of that person's relations. The records travel
 * through those shared variables, so each must be complete before its file is added. All random
 * choices come from one generator, so adding, removing or reordering a draw changes the people
 * that follow for the same seed.
 */
#include "SampleData.h"

#include <array>
#include <random>
#include <string_view>

#include "core/Errors.h"
#include "core/FixedText.h"
#include "data/Files.h"
#include "data/Records.h"
#include "files/BulkLoad.h"

namespace zavo::sample {

namespace {
constexpr std::array<std::string_view, 48> FirstNames = {
    "James",  "Mary",    "John",   "Patricia", "Robert", "Jennifer", "Michael", "Linda",  "William", "Elizabeth",
    "David",  "Barbara", "Richard", "Susan",   "Joseph", "Jessica",  "Thomas",  "Sarah",  "Charles", "Karen",
    "Daniel", "Nancy",   "Matthew", "Lisa",    "Anthony", "Margaret", "Mark",   "Betty",  "Donald",  "Sandra",
    "Paul",   "Ashley",  "Steven", "Dorothy",  "Andrew", "Kimberly", "Kenneth", "Emily",  "George",  "Donna",
    "Joshua", "Michelle", "Kevin", "Carol",    "Brian",  "Amanda",   "Edward",  "Melissa"};
constexpr std::array<std::string_view, 60> Surnames = {
    "Smith",    "Johnson",  "Williams", "Brown",    "Jones",   "Garcia",    "Miller",   "Davis",    "Rodriguez",
    "Martinez", "Hernandez", "Lopez",   "Gonzalez", "Wilson",  "Anderson",  "Thomas",   "Taylor",   "Moore",
    "Jackson",  "Martin",   "Lee",      "Perez",    "Thompson", "White",    "Harris",   "Sanchez",  "Clark",
    "Ramirez",  "Lewis",    "Robinson", "Walker",   "Young",   "Allen",     "King",     "Wright",   "Scott",
    "Torres",   "Nguyen",   "Hill",     "Flores",   "Green",   "Adams",     "Nelson",   "Baker",    "Hall",
    "Rivera",   "Campbell", "Mitchell", "Carter",   "Roberts", "O'Brien",   "O'Neill",  "McDonald", "Kowalski",
    "Novak",    "Schmidt",  "Fischer",  "Weber",    "Becker",  "Hoffmann"};
constexpr std::array<std::string_view, 30> Streets = {
    "Oak",      "Maple",   "Cedar",   "Pine",     "Elm",      "Washington", "Lake",     "Hill",
    "Park",     "Main",    "Church",  "Mill",     "River",    "Spring",     "Sunset",   "Highland",
    "Forest",   "Meadow",  "Willow",  "Chestnut", "Jefferson", "Lincoln",   "Franklin", "Madison",
    "Cherry",   "Walnut",  "Ridge",   "Valley",   "Garden",   "Orchard"};
constexpr std::array<std::string_view, 8> StreetKinds = {"Street", "Avenue", "Road", "Lane",
                                                          "Drive",  "Court",  "Way",  "Place"};
constexpr std::array<std::string_view, 24> Towns = {
    "Springfield", "Riverside", "Franklin",  "Greenville", "Bristol",   "Clinton",   "Fairview", "Salem",
    "Madison",     "Georgetown", "Arlington", "Ashland",   "Burlington", "Manchester", "Oxford",  "Milton",
    "Newport",     "Dover",     "Hudson",    "Kingston",   "Marion",    "Lebanon",   "Auburn",   "Dayton"};
constexpr std::array<std::string_view, 16> States = {"CA", "TX", "NY", "FL", "IL", "PA", "OH", "GA",
                                                     "NC", "MI", "NJ", "VA", "WA", "AZ", "MA", "OR"};

// Draws one entry, each equally likely. The distribution includes both its ends, hence size() - 1;
// with an empty list that would wrap round to a huge index. The returned view stays valid because
// the lists hold string literals.
template <typename List>
std::string_view pick(std::mt19937& random, const List& list)
{
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
}

int number(std::mt19937& random, int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

// Family numbers 1..32767, then -32768..-1; 0 is left to the people added through the forms.
// Beyond 65535 people the 16-bit numbers run out and are used again.
std::int16_t familyNumber(std::int64_t index)
{
    // Worked through: index 0 gives 1, 32766 gives 32767, 32767 gives 32767 - 32767 - 32768 =
    // -32768, 65534 gives -1, and 65535 starts again at 1.
    const std::int64_t n = index % 65535;
    return static_cast<std::int16_t>(n < 32767 ? n + 1 : n - 32767 - 32768);
}

void makePerson(std::mt19937& random, std::int64_t index)
{
    clear(NPD);
    // Gives, for example, "Smith, James Q."; the comma matters, because writeSampleData cuts the
    // surname off there for the relations.
    const std::string name = std::string(pick(random, Surnames)) + ", " + std::string(pick(random, FirstNames)) + " " +
                             char('A' + number(random, 0, 25)) + ".";
    rt::assignText(NPD.NAME, name);
    rt::assignText(NPD.ADDR1, std::to_string(number(random, 1, 9999)) + " " + std::string(pick(random, Streets)) + " " +
                                  std::string(pick(random, StreetKinds)));
    rt::assignText(NPD.ADDR2, pick(random, Towns));
    rt::assignText(NPD.ADDR3, std::string(pick(random, States)) + " " + std::to_string(number(random, 10000, 99999)));
    NPD.FAMILYNBR = familyNumber(index);
}

bool ok() { return rt::errorCode() == 0; }
} // namespace

bool writeSampleData(const std::string& directory, std::int64_t people, std::uint32_t seed, Written& written)
{
    rt::DataFile::setDirectory(directory);
    rt::DataFile& peopleFile = zavo::peopleFile();
    rt::DataFile& relationsFile = zavo::relationsFile();
    zavo::startEmpty();
    if (!ok())
        return false;
    std::mt19937 random(seed);
    written = {};
    rt::files::BulkLoad load({&peopleFile, &relationsFile});
    // Turns false at the first failure, whether in setting up the load or in a later add, and then
    // stops both loops.
    bool loading = ok();
    for (std::int64_t i = 0; loading && i < people; ++i) {
        makePerson(random, i);
        loading = load.add(peopleFile);
        ++written.people;
        const int relations = number(random, 0, 4);
        for (int r = 0; loading && r < relations; ++r) {
            clear(CHI);
            // Ties the relation to its person. NPD still holds that person here, since the inner
            // loop fills only CHI.
            CHI.FAMILYNBR = NPD.FAMILYNBR;
            // For "Smith, James Q." the comma is at position 5, so substr(0, 5) gives "Smith" and
            // the relation becomes, say, "Mary Smith".
            rt::assignText(CHI.CHILDNAME, std::string(pick(random, FirstNames)) + " " +
                                              rt::clippedText(NPD.NAME).substr(0, rt::clippedText(NPD.NAME).find(',')));
            loading = load.add(relationsFile);
            ++written.relations;
        }
    }
    // finish() is called only when every add succeeded, and its result then decides the return
    // value. Both files are closed either way.
    const bool committed = loading && load.finish();
    peopleFile.close();
    relationsFile.close();
    return committed;
}

} // namespace zavo::sample
