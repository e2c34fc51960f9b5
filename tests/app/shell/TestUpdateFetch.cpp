/*
 * Runs the update transfer, and the updater built on it, against a real HTTPS server on the
 * loopback address. A test first sets the server's answer, then spawns a coroutine on the Qt
 * executor and runs the event loop until the coroutine has left its result in a local. The earlier
 * tests look at single transfers: headers, redirects, statuses, size limits, timeouts and
 * addresses. One test loads the network module from a folder. The last ones take a signed feed
 * through check and download and look at the status, the requests, the Downloads folder and what
 * was opened.
 */
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/platform/QtExecutor.h"
#include "app/shell/UpdateFetch.h"
#include "app/shell/UpdateNetworkModule.h"
#include "app/shell/Updates.h"
#include "app_network/QtUpdateNetwork.h"
#include "tests/app/shell/LoopbackHttps.h"
#include "tests/app_updates/SignedFeeds.h"

namespace cobaltine {
namespace {

using testing::LoopbackHttps;

// The arguments come by value so that they live in the coroutine's frame across its suspension.
// The optional behind `out` stays empty until the fetch has ended, which lets a waiting test tell
// an unfinished fetch from a failed one.
Task<void> fetchInto(std::optional<Updates::Fetched>* out, std::shared_ptr<const UpdateFetch> fetch,
                     std::string address, std::int64_t limit) {
    auto body = co_await UpdateFetch::get(std::move(fetch), std::move(address), limit);
    *out = std::move(body);
}

// A transfer over Qt Network (linked into the tests) trusting the loopback server.
std::shared_ptr<const UpdateFetch> fetchOver(Executor& executor, const QSslConfiguration& tls,
                                             HttpsGetTimeouts timeouts = {}) {
    // The provider lambda holds a share of the network and hands out the same one at each call, so
    // the network lives as long as the transfer that uses it.
    const auto network = std::make_shared<const QtUpdateNetwork>(
        HttpsGetOptions{.version = "1.4.1", .timeouts = timeouts, .tls = tls});
    return std::make_shared<const UpdateFetch>(executor, [network] { return network; });
}

// The values of a request head's header lines named `name`, whose case does not count (Qt 6.8
// sends the names in small letters, 6.4 as they were set).
std::vector<QByteArray> headerValues(const QByteArray& head, const QByteArray& name) {
    // A vector and not a single value, so that a header sent twice shows up as two entries.
    std::vector<QByteArray> values;
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The request line "GET /cobaltine/appcast.xml HTTP/1.1" has no colon, gives -1 and is
        // skipped. For "User-Agent: Cobaltine/1.4.1\r" the colon is at 10, and trimming takes off
        // both the space after it and the carriage return that splitting at the line feed left.
        if (colon > 0 && line.left(colon).compare(name, Qt::CaseInsensitive) == 0)
            values.push_back(line.mid(colon + 1).trimmed());
    }
    return values;
}

class UpdateFetchTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp() keeps GoogleTest from running the test's body, so no test goes on
    // to wait for a server that is not there.
    void SetUp() override { ASSERT_TRUE(server.isReady()) << "the loopback server did not start"; }

    // The body fetched from the path, or why there is none; fails the test when the fetch never
    // ends.
    Updates::Fetched fetch(const QString& path, std::int64_t limit = 65536,
                           HttpsGetTimeouts timeouts = {}) {
        const auto fetcher = fetchOver(executor, server.trusting(), timeouts);
        std::optional<Updates::Fetched> result;
        // The coroutine writes through the pointer while runUntil() processes events, so `result`
        // has to stay alive until the fetch has ended.
        spawn(executor, fetchInto(&result, fetcher, server.address(path).toStdString(), limit));
        EXPECT_TRUE(LoopbackHttps::runUntil([&] { return result.has_value(); }));
        // A fetch that never ended is turned into an error text of its own, so the caller's
        // comparison fails too instead of reading an empty optional.
        return result.value_or(std::unexpected(std::string("the fetch never ended")));
    }

    // Members are destroyed in reverse order, so the executor declared first outlasts the server
    // and whatever a derived fixture adds.
    QtExecutor executor;
    LoopbackHttps server;
};

TEST_F(UpdateFetchTest, A200BodyArrivesWithTheTwoHeaders) {
    server.answer([](QSslSocket& socket, const QByteArray&) {
        LoopbackHttps::respond(socket, "200 OK", "the feed");
    });
    const auto body = fetch("/cobaltine/appcast.xml");
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, testing::bytesOf("the feed"));
    ASSERT_EQ(server.requests().size(), 1u);
    const QByteArray head = server.requests()[0];
    EXPECT_TRUE(head.startsWith("GET /cobaltine/appcast.xml HTTP/1.1\r\n")) << head.toStdString();
    // Comparing with a one-element vector also demands that the header is sent exactly once. The
    // version in it is the one given to the network's options.
    EXPECT_EQ(headerValues(head, "User-Agent"), std::vector<QByteArray>{"Cobaltine/1.4.1"})
        << head.toStdString();
    // Qt Network would send a language taken from the system's locale if none were set, so the
    // plain "en" has to come from the request itself.
    EXPECT_EQ(headerValues(head, "Accept-Language"), std::vector<QByteArray>{"en"})
        << head.toStdString();
    EXPECT_TRUE(headerValues(head, "Cookie").empty()) << head.toStdString();
}

TEST_F(UpdateFetchTest, ARedirectIsTheAnswerAndItsTargetIsNeverAsked) {
    const QString target = server.address("/mirror/appcast.xml");
    server.answer([target](QSslSocket& socket, const QByteArray& path) {
        // The target has a good answer ready, so a redirect that was followed would show twice: as
        // a body instead of the error, and as a second path asked.
        if (path == "/mirror/appcast.xml") {
            LoopbackHttps::respond(socket, "200 OK", "the mirror's feed");
        } else {
            LoopbackHttps::respond(socket, "302 Found", "",
                                   "Location: " + target.toUtf8() + "\r\nSet-Cookie: a=b\r\n");
        }
    });
    EXPECT_EQ(fetch("/cobaltine/appcast.xml"), std::unexpected(std::string("HTTP status 302")));
    LoopbackHttps::runUntil([] { return false; }, 300);  // time to ask the target
    EXPECT_EQ(server.paths(), std::vector<QByteArray>{"/cobaltine/appcast.xml"});
}

TEST_F(UpdateFetchTest, OnlyStatus200GivesABody) {
    for (const QByteArray status : {"304 Not Modified", "404 Not Found", "500 Server Error"}) {
        server.answer([status](QSslSocket& socket, const QByteArray&) {
            // A 304 answer carries no body in HTTP, so it alone is sent empty.
            LoopbackHttps::respond(socket, status, status == "304 Not Modified" ? "" : "text");
        });
        // The error text holds the three digits and not the reason phrase: "404 Not Found" has to
        // come back as "HTTP status 404".
        EXPECT_EQ(fetch("/cobaltine/appcast.xml"),
                  std::unexpected("HTTP status " + status.left(3).toStdString()))
            << status.toStdString();
    }
}

TEST_F(UpdateFetchTest, ABodyOverTheLimitEndsTheTransferEarly) {
    // Declared: the headers alone end it. Undeclared: it ends once the limit is passed. Either
    // way the connection closes before the server has sent all it meant to.
    for (const bool declares : {true, false}) {
        // The declared size is a single byte over the limit of 65536, the closest case that must
        // fail. The undeclared 4 MiB lie far over it, so that the server still has much to send
        // when the client gives up, even with data buffered on the way.
        const qint64 total = declares ? 65537 : 4 * 1024 * 1024;
        // Both values are shared because the socket's handlers change them after the answering
        // function has returned, while the test reads `closedEarly` from outside.
        auto sent = std::make_shared<qint64>(0);
        auto closedEarly = std::make_shared<bool>(false);
        server.answer([=](QSslSocket& socket, const QByteArray&) {
            socket.write("HTTP/1.1 200 OK\r\n" +
                         (declares ? "Content-Length: " + QByteArray::number(total) + "\r\n"
                                   : QByteArray()) +
                         "Connection: close\r\n\r\n");
            // Sends one piece of at most 16384 bytes per call and is called again as the socket
            // reports bytes written, so the 4 MiB go out in 256 pieces at the client's pace. The
            // captured reference to the socket stays valid because the socket is also the
            // connection's context, and its handlers end with it.
            auto more = [&socket, sent, total] {
                if (*sent >= total || socket.state() != QAbstractSocket::ConnectedState) return;
                const qint64 chunk = std::min<qint64>(16384, total - *sent);
                *sent += socket.write(QByteArray(chunk, 'x'));
                // When everything was sent the server closes by itself, and the handler below then
                // finds `sent` equal to `total`: a client that read to the end is not counted as
                // closing early.
                if (*sent >= total) socket.disconnectFromHost();
            };
            // Declared, only a first piece goes out until the client answers.
            if (declares) {
                *sent += socket.write(QByteArray(1000, 'x'));
            } else {
                QObject::connect(&socket, &QSslSocket::encryptedBytesWritten, &socket, more);
                more();
            }
            // Judged at the moment of disconnecting. In the declared case 1000 of 65537 bytes have
            // gone out by then, so a close there can only come from the client.
            QObject::connect(&socket, &QSslSocket::disconnected, &socket,
                             [=] { *closedEarly = *sent < total; });
        });
        EXPECT_EQ(fetch("/cobaltine/appcast.xml", 65536),
                  std::unexpected(std::string("the answer is longer than 65536 bytes")))
            << declares;
        // The fetch can report its error before the server's socket has noticed the close, so this
        // needs a wait of its own.
        EXPECT_TRUE(LoopbackHttps::runUntil([&] { return *closedEarly; })) << declares;
    }
}

// A failure names its HTTP status first, however long the body that comes with it, announced or
// not, and whatever the limit (a package that gives no length is fetched with a limit of 0).
TEST_F(UpdateFetchTest, AFailureNamesItsHttpStatusWhateverTheBody) {
    struct Case {
        const char* name;
        qint64 size;
        bool declares;
        std::int64_t limit;
    };
    // In each case the page is longer than the limit, 70000 against 65536 or 20 against 0, so the
    // complaint about the length would fit as well. The expected text shows that the status wins.
    const std::vector<Case> cases{
        {"an announced error page over the limit", 70000, true, 65536},
        {"an unannounced error page over the limit", 70000, false, 65536},
        {"an announced error page and a limit of 0", 20, true, 0},
        {"an unannounced error page and a limit of 0", 20, false, 0},
    };
    for (const auto& c : cases) {
        server.answer([c](QSslSocket& socket, const QByteArray&) {
            const QByteArray page(c.size, 'e');
            if (c.declares) {
                LoopbackHttps::respond(socket, "404 Not Found", page);
            } else {
                // With neither a length nor chunks, the closing of the connection is what marks
                // the end of the body.
                socket.write("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n" + page);
                socket.disconnectFromHost();
            }
        });
        EXPECT_EQ(fetch("/cobaltine/descargas/Cobaltine-1.4.2-57-debian13.deb", c.limit),
                  std::unexpected(std::string("HTTP status 404")))
            << c.name;
    }
}

TEST_F(UpdateFetchTest, AStalledServerFails) {
    server.answer([](QSslSocket& socket, const QByteArray&) {
        // Ten bytes are promised, three are sent and the connection stays open, so nothing but the
        // idle limit can end the transfer soon.
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc");
    });
    // The total of 10 s stands far beyond the idle limit of 300 ms, so the failure text has to be
    // the one for silence.
    EXPECT_EQ(fetch("/cobaltine/appcast.xml", 65536,
                    {.idle = std::chrono::milliseconds(300), .total = std::chrono::seconds(10)}),
              std::unexpected(std::string("nothing received for 300 ms")));
    // A trickle that never stalls still ends at the total time. The idle limit stands well past
    // the total, so that a busy machine's late trickle cannot end it first.
    server.answer([](QSslSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        // The timer belongs to the socket and goes away with it. At one byte each 50 ms the 1000
        // promised bytes would take 50 s, while about a dozen have arrived when the 600 ms are
        // over.
        auto* timer = new QTimer(&socket);
        QObject::connect(timer, &QTimer::timeout, &socket, [&socket] { socket.write("x"); });
        timer->start(50);
    });
    EXPECT_EQ(fetch("/cobaltine/appcast.xml", 65536,
                    {.idle = std::chrono::seconds(3), .total = std::chrono::milliseconds(600)}),
              std::unexpected(std::string("no whole answer within 600 ms")));
}

TEST_F(UpdateFetchTest, OnlyHttpsAddressesAreFetched) {
    const auto fetcher = fetchOver(executor, server.trusting());
    for (const char* address : {"http://127.0.0.1/feed", "not an address", ""}) {
        std::optional<Updates::Fetched> result;
        spawn(executor, fetchInto(&result, fetcher, address, 10));
        EXPECT_TRUE(LoopbackHttps::runUntil([&] { return result.has_value(); }));
        // A fetch without a result would stand here as an empty body, which does not equal the
        // expected error, so it cannot pass for a refusal.
        EXPECT_EQ(result.value_or(Bytes{}), std::unexpected(std::string("not an https address")))
            << address;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(UpdateNetworkModule, LoadsTheBuiltModuleAndGivesNoNetworkWithoutOne) {
    QTemporaryDir empty;
    EXPECT_EQ(UpdateNetworkModule::load("1.4.1", {empty.path().toStdString()}), nullptr);
    // The program's folder of this build, beside the tests' folder.
    const std::string programFolder =
        (QCoreApplication::applicationDirPath() + "/../../src/app").toStdString();
    // The empty folder comes first in the list: finding nothing there must not end the search
    // before the program's folder is tried.
    const auto network =
        UpdateNetworkModule::load("1.4.1", {empty.path().toStdString(), programFolder});
    ASSERT_NE(network, nullptr);
    // The loaded module refuses what is not https at once, without a body.
    bool finished = false;
    // The callback runs inside get(), before the transfer is returned: the flag is checked with no
    // event loop run in between. A caller must therefore be ready for it before it holds the
    // transfer.
    const auto transfer = network->get("http://127.0.0.1/feed", 10, [&] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(transfer->isDone());
    EXPECT_FALSE(transfer->body());
    EXPECT_EQ(transfer->failure(), "not an https address");
}

// Takes the task over into its own frame, so the task lives until it has run, and raises the flag
// only after that.
Task<void> markDone(Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// The whole road: a check reads the feed from the server, the download fetches the package from
// it, saves it and opens it; a redirect or a short body fails with nothing written.
class UpdatesOverHttpsTest : public UpdateFetchTest {
  protected:
    // The running build is 56 and serve() offers 57, so the offered release counts as newer. The
    // services refer to the fixture's members and some capture `this`, so the returned object must
    // not outlive the test; several made in one test share `defaults` and `opened`.
    Updates make() {
        const auto fetcher = fetchOver(executor, server.trusting());
        return Updates(Updates::Services{
            .executor = executor,
            .defaults = defaults,
            .settings = {.feedAddress = server.address("/cobaltine/appcast.xml").toStdString(),
                         .downloadAddress =
                             server.address("/cobaltine/descargas/Cobaltine.deb").toStdString(),
                         .updateKey = key.publicKeyText(),
                         .release = "debian13"},
            .running = {"1.4.1", "56", {6, 1, 0}},
            .transfer =
                [fetcher](std::string address, std::int64_t limit) {
                    return UpdateFetch::get(fetcher, address, limit);
                },
            .isMetered = [] { return false; },
            .now = [] { return std::chrono::system_clock::now(); },
            .downloads = [this] { return downloads; },
            .open = [this](const std::filesystem::path& file) { opened.push_back(file); },
        });
    }

    // Serves the feed, offering the package at `url` (by default the directory's
    // Cobaltine-1.4.2-57-debian13.deb) with the given length attribute, and at any other path what
    // `package` answers.
    void serve(std::function<void(QSslSocket&)> package, std::optional<std::string> url = {},
               std::optional<std::string> length = {}) {
        const std::string address = url.value_or(
            server.address("/cobaltine/descargas/Cobaltine-1.4.2-57-debian13.deb").toStdString());
        // Three cases: no value gives the true size, 3000 + 11 bytes, so length="3011"; an empty
        // string leaves the attribute out; other text goes in as it is.
        const std::string lengthAttribute =
            length ? (length->empty() ? "" : "length=\"" + *length + "\" ")
                   : "length=\"" + std::to_string(packageBytes.size()) + "\" ";
        // The signature is made over `packageBytes` whatever the `package` function will answer,
        // so a test can let the server send something other than what the feed promises.
        const std::string enclosure = "<enclosure url=\"" + address + "\" " + lengthAttribute +
                                      "sparkle:edSignature=\"" +
                                      testing::SigningKey::base64(key.sign(packageBytes)) + "\"/>";
        const QByteArray feed = QByteArray::fromStdString(
            key.signedFeed(testing::feedDocument(testing::feedItem("57", "1.4.2", enclosure))));
        server.answer([feed, package](QSslSocket& socket, const QByteArray& path) {
            if (path == "/cobaltine/appcast.xml") {
                LoopbackHttps::respond(socket, "200 OK", feed);
            } else {
                package(socket);
            }
        });
    }

    // Returns false when the wait gives up before the task has ended, which is why the tests
    // assert on it before they look at the status.
    bool finish(Task<void> task) {
        bool done = false;
        spawn(executor, markDone(std::move(task), &done));
        return LoopbackHttps::runUntil([&] { return done; });
    }

    // The order matters, since later members are initialised from earlier ones: `root` from
    // `folder`, then `defaults` and `downloads` from `root`. The Downloads folder is only named
    // here; a test that needs it creates it.
    QTemporaryDir folder;
    std::filesystem::path root{folder.path().toStdString()};
    Defaults defaults{root / "config"};
    std::filesystem::path downloads = root / "Downloads";
    std::vector<std::filesystem::path> opened;
    testing::SigningKey key;
    std::string packageBytes = std::string(3000, 'p') + "the package";
};

TEST_F(UpdatesOverHttpsTest, TheVerifiedPackageIsSavedAndOpenedOnce) {
    std::filesystem::create_directory(downloads);
    const auto saved = downloads / "Cobaltine-1.4.2-57-debian13.deb";
    // A file already stands under the package's name. The package has to replace it under that
    // very name, and the comparison of the content at the end shows that nothing of the old text
    // is left.
    std::ofstream(saved) << "an older download";
    const QByteArray package = QByteArray::fromStdString(packageBytes);
    serve([package](QSslSocket& socket) { LoopbackHttps::respond(socket, "200 OK", package); });
    Updates updates = make();
    ASSERT_TRUE(finish(updates.check(true)));
    ASSERT_EQ(updates.status(), Updates::Status::available("1.4.2"));
    // A second call while the first one downloads returns at once.
    spawn(executor, updates.download());
    ASSERT_TRUE(finish(updates.download()));
    // The second call has returned, but the first one may still be at work, so the end is awaited
    // through the status.
    ASSERT_TRUE(LoopbackHttps::runUntil(
        [&] { return updates.status().state != Updates::Status::State::downloading; }));
    EXPECT_EQ(updates.status().state, Updates::Status::State::downloaded);
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{saved});
    // One request for the package, though download() was called twice: the second call added none.
    EXPECT_EQ(server.paths(),
              (std::vector<QByteArray>{"/cobaltine/appcast.xml",
                                       "/cobaltine/descargas/Cobaltine-1.4.2-57-debian13.deb"}));
    std::ifstream file(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), packageBytes);
}

// A release this program would not download is never announced: the check finds no package of
// its release. One announced fails its download without a request where there is no Downloads
// folder.
TEST_F(UpdatesOverHttpsTest, AReleaseNotOfferedIsNotAnnouncedAndNoDownloadsFolderFailsUnasked) {
    const std::string directory = server.address("/cobaltine/descargas/").toStdString();
    const std::string name = "Cobaltine-1.4.2-57-debian13.deb";
    struct Case {
        const char* name;
        std::string url;
        bool isOffered = false;
        bool hasFolder = true;
        bool folderIsFile = false;
    };
    const std::vector<Case> cases{
        {"another host", "https://localhost:1/cobaltine/descargas/" + name},
        {"plain http", "http" + directory.substr(5) + name},
        {"a subfolder", directory + "old/" + name},
        {"another file name", directory + "Cobaltine-1.4.2-57-debian13.dmg"},
        {"another release's", directory + "Cobaltine-1.4.2-57-debian12.deb"},
        {"no Downloads folder", directory + name, true, false},
        {"a file in the Downloads folder's place", directory + name, true, false, true},
    };
    const QByteArray package = QByteArray::fromStdString(packageBytes);
    for (const auto& c : cases) {
        // Clears what the previous case left, be it a folder or a plain file, so each case starts
        // with nothing at that path.
        std::filesystem::remove_all(downloads);
        if (c.hasFolder) std::filesystem::create_directory(downloads);
        if (c.folderIsFile) std::ofstream(downloads) << "x";
        serve([package](QSslSocket& socket) { LoopbackHttps::respond(socket, "200 OK", package); },
              c.url);
        // The server's list of requests grows over the cases, so each case counts from where it
        // stood.
        const std::size_t asked = server.requests().size();
        Updates updates = make();
        ASSERT_TRUE(finish(updates.check(true))) << c.name;
        EXPECT_EQ(updates.found().has_value(), c.isOffered) << c.name;
        // Called even when the check offered nothing: download() then has to end without a request
        // and leave the check's failed status as it is.
        ASSERT_TRUE(finish(updates.download())) << c.name;
        EXPECT_EQ(updates.status().state, c.isOffered ? Updates::Status::State::downloadFailed
                                                      : Updates::Status::State::failed)
            << c.name;
        EXPECT_EQ(server.requests().size(), asked + 1) << c.name << ": only the feed";
        if (c.hasFolder) {
            EXPECT_TRUE(std::filesystem::is_empty(downloads)) << c.name;
        } else if (!c.folderIsFile) {
            EXPECT_FALSE(std::filesystem::exists(downloads)) << c.name << ": never created";
        }
        EXPECT_TRUE(opened.empty()) << c.name;
    }
}

TEST_F(UpdatesOverHttpsTest, ARedirectAWrongSizeOrAnErrorWritesNothing) {
    std::filesystem::create_directory(downloads);
    const QString mirror = server.address("/mirror/Cobaltine-1.4.2-57-debian13.deb");
    const QByteArray package = QByteArray::fromStdString(packageBytes);
    // The feed promises 3011 signed bytes. The answers are a redirect to the mirror, 3010 bytes,
    // 3012 bytes and an error status; the two wrong sizes come with status 200, so the status
    // alone cannot give them away.
    const std::vector<std::function<void(QSslSocket&)>> answers{
        [mirror](QSslSocket& socket) {
            LoopbackHttps::respond(socket, "302 Found", "",
                                   "Location: " + mirror.toUtf8() + "\r\n");
        },
        [package](QSslSocket& socket) {
            LoopbackHttps::respond(socket, "200 OK", package.left(package.size() - 1));
        },
        [package](QSslSocket& socket) { LoopbackHttps::respond(socket, "200 OK", package + "x"); },
        [](QSslSocket& socket) { LoopbackHttps::respond(socket, "500 Server Error", ""); },
    };
    for (std::size_t i = 0; i < answers.size(); ++i) {
        serve(answers[i]);
        Updates updates = make();
        ASSERT_TRUE(finish(updates.check(true)));
        ASSERT_TRUE(finish(updates.download()));
        EXPECT_EQ(updates.status().state, Updates::Status::State::downloadFailed) << i;
        // The folder is looked at after each answer, so a partial or temporary file left behind
        // would fail the test as well as a finished one.
        EXPECT_TRUE(std::filesystem::is_empty(downloads)) << i;
        EXPECT_TRUE(opened.empty()) << i;
    }
    for (const auto& path : server.paths())
        EXPECT_FALSE(path.startsWith("/mirror/"));

    // Without a length attribute no download could succeed: the release is not announced, and
    // nothing is fetched but the feed.
    serve([package](QSslSocket& socket) { LoopbackHttps::respond(socket, "200 OK", package); },
          std::nullopt, "");
    const std::size_t asked = server.requests().size();
    Updates updates = make();
    ASSERT_TRUE(finish(updates.check(true)));
    EXPECT_FALSE(updates.found());
    ASSERT_TRUE(finish(updates.download()));
    EXPECT_EQ(updates.status().state, Updates::Status::State::failed);
    // One request more than before, the feed: download() after a check that found no release asks
    // for nothing.
    EXPECT_EQ(server.requests().size(), asked + 1);
    EXPECT_TRUE(std::filesystem::is_empty(downloads));
}

}  // namespace
}  // namespace cobaltine
