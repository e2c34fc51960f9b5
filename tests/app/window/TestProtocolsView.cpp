// The protocols page: the order of the company cards, an entry's details and devices lines, and
// the cards of the registered catalogues.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/kit/Card.h"
#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"
#include "app/window/ProtocolsView.h"
#include "drivers/Drivers.h"

using namespace cobaltine;

namespace {

// Every device made here differs only in its name, so two calls with the same name give entries
// built from identical arguments.
TestedDevice protocolsTested(const char* name) {
    return TestedDevice(name, {0x1532, 1}, PeripheralKind::mouse, Connection::wired,
                        Provenance::hardware("bench"));
}

// The company comes first because it is what most tests vary, while ProtocolEntry takes the name
// first. Both are strings, so swapping them would still compile. The defaults give an entry with
// no identifier, one wired connection and no tested devices.
ProtocolEntry protocolOf(const std::string& company, std::optional<std::string> identifier = {},
                         std::vector<Connection> connections = {Connection::wired},
                         std::vector<TestedDevice> tested = {}, const std::string& name = "P") {
    return ProtocolEntry(name, company, std::move(identifier), {PeripheralKind::mouse},
                         std::move(connections), std::move(tested));
}

// A fixed locale keeps the expected order independent of the language settings of the machine
// running the tests.
const QLocale protocolsLocale(QLocale::English);

}  // namespace

// Plain character order would fail these rows: it puts "ROCCAT" before "Razer", since 'O' sorts
// before 'a', and "Maker 10" before "Maker 2", since '1' sorts before '2'.
TEST(ProtocolsViewModel, CompaniesAreDistinctAndSortedWithoutCaseAndWithNumbersByValue) {
    const struct {
        std::vector<std::string> companies;
        std::vector<std::string> sorted;
    } rows[] = {
        {{"Razer", "Apple", "ROCCAT", "Apple"}, {"Apple", "Razer", "ROCCAT"}},
        {{"ROCCAT", "razer", "apple"}, {"apple", "razer", "ROCCAT"}},
        {{"Maker 10", "Maker 2"}, {"Maker 2", "Maker 10"}},
        {{}, {}},
    };
    for (const auto& row : rows) {
        std::vector<ProtocolEntry> entries;
        for (const auto& company : row.companies)
            entries.push_back(protocolOf(company));
        EXPECT_EQ(ProtocolsViewModel::companies(entries, protocolsLocale), row.sorted);
    }
}

TEST(ProtocolsViewModel, DetailsAndDevicesLines) {
    // The expected texts go through the same translation lookup, so only the separators are fixed
    // here, not the wording of one language.
    const auto wired = cobaltine::tr("connection.wired");
    const auto bluetooth = cobaltine::tr("connection.bluetooth");
    // Without an identifier, no separator before the connections.
    EXPECT_EQ(ProtocolsViewModel::details(protocolOf("R")), wired);
    EXPECT_EQ(ProtocolsViewModel::details(
                  protocolOf("R", "chroma", {Connection::wired, Connection::bluetooth})),
              "chroma · " + wired + ", " + bluetooth);

    // The second "A" follows "B", so dropping only adjacent repeats would not give the expected
    // line.
    const auto repeated =
        protocolOf("R", {}, {Connection::wired},
                   {protocolsTested("A"), protocolsTested("B"), protocolsTested("A")});
    EXPECT_EQ(ProtocolsViewModel::devices(repeated), "A, B");
    EXPECT_EQ(ProtocolsViewModel::devices(protocolOf("R")), cobaltine::tr("protocols.untested"));
}

TEST(ProtocolsView, OneCardPerCompanyWithItsEntriesInOrder) {
    const ProtocolsView empty({});
    EXPECT_TRUE(empty.cards().empty());

    // The two Razer entries surround the Apple one: the cards must be sorted by company, yet
    // "First" must stay before "Second" inside the shared card.
    const ProtocolsView view({protocolOf("Razer", {}, {Connection::wired}, {}, "First"),
                              protocolOf("Apple", {}, {Connection::wired}, {}, "Magic"),
                              protocolOf("Razer", {}, {Connection::wired}, {}, "Second")});
    ASSERT_EQ(view.cards().size(), 2u);
    EXPECT_EQ(view.cards()[0]->title()->text(), "Apple");
    EXPECT_EQ(view.cards()[1]->title()->text(), "Razer");
    std::vector<QString> razer;
    // KitLabel declares no meta-object of its own: found as a widget, told apart by its type.
    for (const QWidget* child : view.cards()[1]->findChildren<QWidget*>())
        if (const auto* label = dynamic_cast<const KitLabel*>(child))
            razer.push_back(label->text());
    // The title, then name, details and devices of each entry.
    ASSERT_EQ(razer.size(), 7u);
    // Each entry takes three labels after the title at index 0, so names sit at 1 and 1 + 3 = 4.
    EXPECT_EQ(razer[1], "First");
    EXPECT_EQ(razer[4], "Second");
}

// The companies of the registered catalogues, in the page's order; catalogues registered later
// add theirs among them.
TEST(ProtocolsView, TheRegisteredCataloguesGiveTheirCompaniesInOrder) {
    const ProtocolsView view(DriverCatalog::protocolsOf(drivers()));
    std::vector<std::string> titles;
    for (const Card* card : view.cards())
        titles.push_back(card->title()->text().toStdString());
    const std::vector<std::string> known{"Bluetooth SIG", "Logitech",     "Razer",
                                         "the-via",       "Turtle Beach", "USB-IF"};
    // Each search resumes at the previous match, so a known company found only earlier in the list
    // fails, while additional companies in between are skipped.
    auto at = titles.begin();
    for (const std::string& company : known) {
        at = std::find(at, titles.end(), company);
        ASSERT_NE(at, titles.end()) << company << " missing or out of order";
    }
    // Starting at 1 leaves nothing to compare for an empty or single-card page. The strict
    // comparison also rejects two titles that differ only in case.
    for (std::size_t i = 1; i < titles.size(); ++i)
        EXPECT_LT(QString::compare(QString::fromStdString(titles[i - 1]),
                                   QString::fromStdString(titles[i]), Qt::CaseInsensitive),
                  0);
}
