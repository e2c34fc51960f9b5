// The device lists' names: a repeated name is told apart by the connection, in the language's
// word, and then by a number; a name of its own stays.
#include <gtest/gtest.h>

#include "app/panel/ListedNames.h"

namespace cobaltine {
namespace {

DeviceStore::Device device(const std::string& name, std::optional<Connection> connection) {
    DeviceStore::Device d;
    d.name = name;
    d.connection = connection;
    return d;
}

TEST(ListedNames, RepeatedNamesAreToldApartByTheirConnection) {
    using enum Connection;
    struct Row {
        std::vector<DeviceStore::Device> devices;
        std::vector<QString> names;
    };
    const Row rows[] = {
        {{device("Naga V3 Pro", wireless), device("Naga V3 Pro", wired),
          device("Naga V3 Pro", bluetooth), device("Kone II", wired)},
         {"Naga V3 Pro (Wireless)", "Naga V3 Pro (Wired)", "Naga V3 Pro (Bluetooth)", "Kone II"}},
        {{device("Mouse", wired), device("Mouse", bluetooth)}, {"Mouse (Wired)", "Mouse (Bluetooth)"}},
        // The same connection twice, or none: numbered from the second on.
        {{device("Mouse", wired), device("Mouse", wired), device("Mouse", bluetooth)},
         {"Mouse (Wired)", "Mouse (Wired) 2", "Mouse (Bluetooth)"}},
        {{device("Mouse", std::nullopt), device("Mouse", std::nullopt)}, {"Mouse", "Mouse 2"}},
        {{device("Naga V3 Pro", wired)}, {"Naga V3 Pro"}},
        {{}, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(listedNames(row.devices), row.names)
            << (row.names.empty() ? "" : row.names.front().toStdString());
}

}  // namespace
}  // namespace cobaltine
