/*
 * Holds the key and cluster widgets and brings them up to date on each `draw`. A new width calls
 * `relayout_`, which leaves it to the owner to call `draw` with caps made for that width. The
 * widgets are children of the drawing and are reused where possible; the two vectors only point at
 * them.
 */
#include "app/editor/KeyboardDrawing.h"

#include <QResizeEvent>
#include <cmath>

namespace cobaltine {

namespace {

constexpr int drawingNaturalWidth = 640;

}  // namespace

KeyboardDrawing::KeyboardDrawing(SelectSlot select, std::function<void()> relayout, QWidget* parent)
    : QWidget(parent), select_(std::move(select)), relayout_(std::move(relayout)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A ratio of 3.2 makes a width of 640 give a height of 200. Without a positive ratio the height is
// 0, which also avoids dividing by zero.
int KeyboardDrawing::heightForWidth(int width) const {
    if (!aspectRatio_ || *aspectRatio_ <= 0) return 0;
    return static_cast<int>(std::lround(width / *aspectRatio_));
}

QSize KeyboardDrawing::sizeHint() const {
    return {drawingNaturalWidth, heightForWidth(drawingNaturalWidth)};
}

KeyCapButton* KeyboardDrawing::key(int slot) const {
    for (KeyCapButton* key : keys_)
        if (key->slot() == slot) return key;
    return nullptr;
}

void KeyboardDrawing::draw(std::optional<double> aspectRatio,
                           const std::vector<KeysPageModel::Cap>& caps,
                           const std::vector<KeysPageModel::Cluster>& clusters, double unit) {
    if (aspectRatio_ != aspectRatio) {
        aspectRatio_ = aspectRatio;
        updateGeometry();
    }
    // Buttons stay while their slots stay, so a click in progress keeps its button.
    const bool sameKeys = keys_.size() == caps.size() &&
                          std::equal(keys_.begin(), keys_.end(), caps.begin(),
                                     [](const KeyCapButton* key, const KeysPageModel::Cap& cap) {
                                         return key->slot() == cap.slot;
                                     });
    if (!sameKeys) {
        // Deleted only back in the event loop, since a click on one of these keys may have led
        // here.
        for (KeyCapButton* key : keys_)
            key->deleteLater();
        keys_.clear();
        for (const auto& cap : caps) {
            auto* key = new KeyCapButton(cap.slot, select_, this);
            // A child made after its parent is shown stays hidden until told to show.
            key->show();
            keys_.push_back(key);
        }
    }
    for (std::size_t i = 0; i < caps.size(); ++i)
        keys_[i]->setCap(caps[i], unit);

    // The count is enough here, since `setCluster` hands over the whole cluster each time, while a
    // key gets its slot when it is made.
    if (clusters_.size() != clusters.size()) {
        for (ClusterControl* cluster : clusters_)
            cluster->deleteLater();
        clusters_.clear();
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            auto* cluster = new ClusterControl(select_, this);
            cluster->show();
            clusters_.push_back(cluster);
        }
    }
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        clusters_[i]->setCluster(clusters[i]);
        clusters_[i]->raise();  // drawn after every key
    }
}

void KeyboardDrawing::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A change of height alone leaves the key unit as it was, so it asks for nothing.
    if (event->oldSize().width() != event->size().width() && relayout_) relayout_();
}

}  // namespace cobaltine
