#include "app/shell/UpdateFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "runtime/Signal.h"

namespace cobaltine {

// One GET and what it received so far; lives in the waiting task's frame.
class UpdateFetch::Transfer {
  public:
    Transfer(Executor& executor, std::int64_t limit) : finished_(executor), limit_(limit) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (reply_) {
            reply_->disconnect();
            reply_->abort();
        }
        timer_.reset();
        reply_.reset();
    }

    void start(const UpdateFetch& fetch, const QUrl& url) {
        QNetworkRequest request(url);
        request.setRawHeader("User-Agent", QByteArray("Cobaltine/") + fetch.version_.c_str());
        request.setRawHeader("Accept-Language", "en");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setTransferTimeout(static_cast<int>(fetch.timeouts_.idle.count()));
        if (fetch.tls_) request.setSslConfiguration(*fetch.tls_);
        manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        manager_.setAutoDeleteReplies(false);

        reply_.reset(manager_.get(request));
        QNetworkReply* reply = reply_.get();
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] {
            const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
            if (declared.isValid() && declared.toLongLong() > limit_) overflow();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { take(); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] {
            take();
            isDone_ = true;
            finished_.notify();
        });
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(timer_.get(), &QTimer::timeout, reply, [this] { reply_->abort(); });
        timer_->start(fetch.timeouts_.total);
    }

    [[nodiscard]] bool isDone() const { return isDone_; }
    [[nodiscard]] Signal& finished() { return finished_; }

    [[nodiscard]] std::optional<Bytes> body() const {
        if (isOver_ || reply_->error() != QNetworkReply::NoError) return std::nullopt;
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || status.toInt() != 200) return std::nullopt;
        return body_;
    }

  private:
    // Reads what has arrived; more than the limit ends the transfer.
    void take() {
        if (isOver_ || !reply_->isOpen()) return;
        const QByteArray data = reply_->readAll();
        if (static_cast<std::int64_t>(body_.size()) + data.size() > limit_) {
            overflow();
            return;
        }
        body_.insert(body_.end(), data.begin(), data.end());
    }

    void overflow() {
        if (isOver_) return;
        isOver_ = true;
        body_.clear();
        reply_->abort();
    }

    QNetworkAccessManager manager_;
    std::unique_ptr<QNetworkReply> reply_;
    std::unique_ptr<QTimer> timer_;
    Signal finished_;
    const std::int64_t limit_;
    Bytes body_;
    bool isDone_ = false;
    bool isOver_ = false;  // the limit was passed
};

UpdateFetch::UpdateFetch(Executor& executor, std::string version,
                         std::optional<QSslConfiguration> tls, Timeouts timeouts)
    : executor_(executor),
      version_(std::move(version)),
      tls_(std::move(tls)),
      timeouts_(timeouts) {}

Task<std::optional<Bytes>> UpdateFetch::get(std::shared_ptr<const UpdateFetch> fetch,
                                            std::string address, std::int64_t limit) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!fetch || limit < 0 || !url.isValid() || url.scheme() != "https" || url.host().isEmpty())
        co_return std::nullopt;
    Transfer transfer(fetch->executor_, limit);
    transfer.start(*fetch, url);
    while (!transfer.isDone()) {
        const bool woken = co_await transfer.finished().wait({});
        (void)woken;
    }
    co_return transfer.body();
}

}  // namespace cobaltine
