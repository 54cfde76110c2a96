/*
 * Each timer tick indexes one batch through buildSome, sizes the next batch from the time taken,
 * and emits built() once the whole list is covered.
 */
#include "shop/searchindexer.h"

#include "shop/productsearch.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// Short enough that typing and painting never wait noticeably for a slice.
constexpr qint64 kSliceTime = 4'000'000; // ns
constexpr qsizetype kMinSlice = 64;
constexpr qsizetype kMaxSlice = 50'000;

} // namespace

SearchIndexer::SearchIndexer(ProductSearch &search, QObject *parent) : QObject(parent), m_search(search) {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SearchIndexer::buildSlice);
}

void SearchIndexer::start() {
    if (!m_timer.isActive())
        m_timer.start();
}

void SearchIndexer::buildSlice() {
    QElapsedTimer clock;
    clock.start();
    const bool done = m_search.buildSome(m_slice);
    const qint64 took = std::max<qint64>(clock.nsecsElapsed(), 1);
    // Scales the batch towards kSliceTime: 1000 records in 8 ms make the next one 500. took is at
    // least 1, so the division is defined.
    m_slice =
        std::clamp(qsizetype(double(m_slice) * double(kSliceTime) / double(took)), kMinSlice, kMaxSlice);
    if (done) {
        m_timer.stop();
        emit built();
    }
}
