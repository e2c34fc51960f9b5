/*
 * Makes one https GET with Qt's network classes and gathers its body in memory up to a byte limit.
 * QtUpdateNetwork::get() checks the address and the limit, then refuses or starts the transfer,
 * which the reply's signals and a timer drive from the event loop. take() collects bytes,
 * overflow() and the timer abort, and finish() reports the end through the callback. Afterwards
 * failure() works out the cause from the flags and the reply, and body() gives the bytes when
 * there is none.
 */
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "app_network/QtUpdateNetwork.h"

namespace cobaltine {

namespace {

// One GET and what it received so far.
class HttpsGet final : public UpdateTransfer {
  public:
    HttpsGet(std::int64_t limit, std::function<void()> finished)
        : limit_(limit), finished_(std::move(finished)) {}
    // The connected closures hold `this`, so the object has to stay where it was made.
    HttpsGet(const HttpsGet&) = delete;
    HttpsGet& operator=(const HttpsGet&) = delete;
    ~HttpsGet() override {
        if (reply_) {
            // abort() emits finished at once; without disconnecting first, the callback would run
            // in the middle of destruction.
            reply_->disconnect();
            reply_->abort();
        }
        timer_.reset();
        // The reply is a child of manager_, so it must go while the manager still lives, or it
        // would be deleted twice.
        reply_.reset();
    }

    void start(const HttpsGetOptions& options, const QUrl& url) {
        QNetworkRequest request(url);
        request.setRawHeader("User-Agent", QByteArray("Cobaltine/") + options.version.c_str());
        request.setRawHeader("Accept-Language", "en");
        // Redirects are not followed: a 301 ends the transfer and is reported as its status.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        // Counts time without progress, unlike the timer below, which bounds the whole transfer
        // however steadily it flows.
        request.setTransferTimeout(static_cast<int>(options.timeouts.idle.count()));
        if (options.tls) request.setSslConfiguration(*options.tls);
        manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // reply_ owns the reply, so the manager must not delete it too.
        manager_.setAutoDeleteReplies(false);

        reply_.reset(manager_.get(request));
        QNetworkReply* reply = reply_.get();
        // A declared length beyond the limit ends the transfer before the body is read. An answer
        // that declares none is still measured in take().
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
            const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
            if (declared.isValid() && declared.toLongLong() > limit_) overflow();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { take(); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] {
            // Picks up the bytes that arrived since the last readyRead before the end is
            // announced.
            take();
            finish();
        });
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, reply, [this] {
            // Set before abort(), which emits finished at once: the callback may ask for failure()
            // right then.
            isLate_ = true;
            reply_->abort();
        });
        total_ = options.timeouts.total;
        idle_ = options.timeouts.idle;
        timer_->start(options.timeouts.total);
    }

    // Done at once, without a body, for the reason given (a request that is not made).
    void refuse(std::string reason) {
        // reply_ stays null, which is how failure() knows to give this reason. The callback runs
        // here, before get() has returned the transfer to its caller.
        refusal_ = std::move(reason);
        finish();
    }

    [[nodiscard]] bool isDone() const override { return isDone_; }

    [[nodiscard]] std::optional<Bytes> body() const override {
        // An empty failure means success, so a 200 answer without content gives an empty body, not
        // none.
        if (!failure().empty()) return std::nullopt;
        return body_;
    }

    [[nodiscard]] std::string failure() const override {
        if (!isDone_) return "the transfer has not ended";
        if (!reply_) return refusal_;
        // A status other than 200 (a redirect too) is the cause, whatever error Qt adds to it
        // and however long the body that came with it, or was announced.
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200)
            return "HTTP status " + std::to_string(status.toInt());
        // This and the next test must precede the error checks: both cases end in abort(), whose
        // cancelled error would otherwise read as the idle timeout.
        if (isOver_) return "the answer is longer than " + std::to_string(limit_) + " bytes";
        if (isLate_) return "no whole answer within " + duration(total_);
        // Nothing but the idle timeout cancels it otherwise (Qt 6.4 cancels, later ones time out).
        if (reply_->error() == QNetworkReply::OperationCanceledError ||
            reply_->error() == QNetworkReply::TimeoutError)
            return "nothing received for " + duration(idle_);
        if (reply_->error() != QNetworkReply::NoError)
            return "network error: " + reply_->errorString().toStdString();
        if (!status.isValid()) return "no HTTP answer";
        return {};
    }

  private:
    // 30000 ms reads "30 s", while 1500 ms stays "1500 ms".
    [[nodiscard]] static std::string duration(std::chrono::milliseconds time) {
        return time.count() % 1000 == 0 ? std::to_string(time.count() / 1000) + " s"
                                        : std::to_string(time.count()) + " ms";
    }

    void finish() {
        if (isDone_) return;
        // Set before the callback, so that isDone() is already true inside it, and a second end is
        // ignored.
        isDone_ = true;
        if (finished_) finished_();
    }

    // Reads what has arrived; more than the limit ends the transfer.
    void take() {
        // An aborted reply is closed, and its finished signal still leads here.
        if (isOver_ || !reply_->isOpen()) return;
        const QByteArray data = reply_->readAll();
        // The limit itself is allowed: with a limit of 10 and 8 bytes held, 2 more are kept, while
        // 3 more end the transfer.
        if (static_cast<std::int64_t>(body_.size()) + data.size() > limit_) {
            overflow();
            return;
        }
        body_.insert(body_.end(), data.begin(), data.end());
    }

    void overflow() {
        if (isOver_) return;
        // Set first, as abort() leads back into take() and finish() before it returns.
        isOver_ = true;
        body_.clear();
        reply_->abort();
    }

    QNetworkAccessManager manager_;
    std::unique_ptr<QNetworkReply> reply_;
    std::unique_ptr<QTimer> timer_;
    const std::int64_t limit_;
    std::function<void()> finished_;
    Bytes body_;
    bool isDone_ = false;
    bool isOver_ = false;  // the limit was passed
    bool isLate_ = false;  // the total time ran out
    std::chrono::milliseconds total_{0};
    std::chrono::milliseconds idle_{0};
    std::string refusal_;
};

}  // namespace

// Returns a transfer in every case; a refused request is one that is already done, with its reason
// in failure(). A limit of 0 is accepted and allows an empty body.
std::unique_ptr<UpdateTransfer> QtUpdateNetwork::get(const std::string& address, std::int64_t limit,
                                                     std::function<void()> finished) const {
    auto transfer = std::make_unique<HttpsGet>(limit, std::move(finished));
    // Strict parsing rejects a malformed address instead of repairing it. QUrl gives the scheme in
    // lower case, so "HTTPS" passes the test below.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https" || url.host().isEmpty())
        transfer->refuse("not an https address");
    else if (limit < 0)
        transfer->refuse("a negative length");
    else
        transfer->start(options_, url);
    return transfer;
}

bool QtUpdateNetwork::isMetered() const {
    // Loaded on the first call, and the result is kept for the life of the process. Without a
    // backend that can tell, the connection counts as not metered.
    static const bool isLoaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Metered);
    const QNetworkInformation* information = QNetworkInformation::instance();
    return isLoaded && information &&
           information->supports(QNetworkInformation::Feature::Metered) && information->isMetered();
}

// C linkage gives the function a plain symbol name. The caller owns the returned object, and a
// null version is taken as an empty one.
extern "C" UpdateNetwork* cobaltine_update_network(const char* version) {
    return new QtUpdateNetwork(HttpsGetOptions{.version = version ? version : ""});
}

}  // namespace cobaltine
