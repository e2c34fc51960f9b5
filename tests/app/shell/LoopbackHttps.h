#pragma once
// LoopbackHttps: a small HTTPS server on 127.0.0.1 for the update transfer's tests. Its
// certificate is made at test time by openssl, with the address as alternative name, and is
// trusted only by the TLS configuration `trusting()` gives the client. Each connection reads one
// request head, records it, and hands the socket to the test's answer.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace cobaltine::testing {

class LoopbackHttps {
  public:
    using Answer = std::function<void(QSslSocket&, const QByteArray& path)>;

    LoopbackHttps() {
        QProcess openssl;
        openssl.setWorkingDirectory(folder_.path());
        openssl.start("openssl",
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "1", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        isReady_ = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        if (!isReady_) return;
        const auto certificates = QSslCertificate::fromPath(folder_.filePath("cert.pem"));
        QFile keyFile(folder_.filePath("key.pem"));
        isReady_ = certificates.size() == 1 && keyFile.open(QIODevice::ReadOnly);
        if (!isReady_) return;
        certificate_ = certificates.front();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate_);
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_,
                         [this] { accept(); });
        isReady_ = server_.listen(QHostAddress::LocalHost);
    }

    [[nodiscard]] bool isReady() const { return isReady_; }
    [[nodiscard]] QString address(const QString& path) const {
        return QString("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // The client's configuration: the system's, trusting this server's certificate only.
    [[nodiscard]] QSslConfiguration trusting() const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates({certificate_});
        return configuration;
    }

    void answer(Answer answer) { answer_ = std::move(answer); }
    // The request heads received, in order.
    [[nodiscard]] const std::vector<QByteArray>& requests() const { return requests_; }
    [[nodiscard]] std::vector<QByteArray> paths() const {
        std::vector<QByteArray> paths;
        for (const auto& request : requests_)
            paths.push_back(request.split(' ').value(1));
        return paths;
    }

    // A whole answer with its length.
    static void respond(QSslSocket& socket, const QByteArray& status, const QByteArray& body,
                        const QByteArray& headers = {}) {
        socket.write("HTTP/1.1 " + status +
                     "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + headers +
                     "Connection: close\r\n\r\n" + body);
    }

    // Runs the event loop until `done` or `within` milliseconds have passed; what `done`
    // answers last.
    static bool runUntil(const std::function<bool()>& done, int within = 20000) {
        QDeadlineTimer deadline(within);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

  private:
    void accept() {
        while (QTcpSocket* pending = server_.nextPendingConnection()) {
            auto* socket = qobject_cast<QSslSocket*>(pending);
            if (!socket) continue;
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
                if (head->endsWith("\r\n\r\n")) return;
                head->append(socket->readAll());
                if (!head->contains("\r\n\r\n")) return;
                requests_.push_back(*head);
                if (answer_) answer_(*socket, head->split(' ').value(1));
            });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTemporaryDir folder_;
    QSslServer server_;
    QSslCertificate certificate_;
    Answer answer_;
    std::vector<QByteArray> requests_;
    bool isReady_ = false;
};

}  // namespace cobaltine::testing
