#include "shop/searchindexer.h"

#include "shop/productsearch.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThreadPool>
#include <algorithm>

namespace {

// Short enough that typing and painting never wait noticeably for a slice.
constexpr qint64 kSliceTime = 4'000'000; // ns
constexpr qsizetype kMinSlice = 64;
constexpr qsizetype kMaxSlice = 50'000;
// Small lists are built in one go on the owner's thread; big ones in parts of about this many records.
constexpr qsizetype kThreadedFrom = 20'000;
constexpr qsizetype kPart = 16'384;

} // namespace

// What the worker threads share with the indexer: it may be gone by the time a part is done.
struct SearchIndexer::Shared {
    QMutex mutex;
    SearchIndexer *owner = nullptr;
};

SearchIndexer::SearchIndexer(ProductSearch &search, QObject *parent)
    : QObject(parent), m_search(search), m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SearchIndexer::buildSlice);
}

SearchIndexer::~SearchIndexer() {
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
}

void SearchIndexer::start() {
    ++m_generation;
    m_ready.clear();
    m_waiting = 0;
    m_timer.stop();
    const QStringList records = m_search.records(); // shares the data, so the blocks hold the same
    m_total = records.size();
    m_next = m_search.indexedCount();
    if (m_total - m_next < kThreadedFrom) {
        m_timer.start();
        return;
    }
    const qsizetype part = std::max<qsizetype>(kPart / m_search.blockSize(), 1) * m_search.blockSize();
    for (qsizetype first = m_next; first < m_total; first += part) {
        const qsizetype count = std::min(part, m_total - first);
        ++m_waiting;
        QThreadPool::globalInstance()->start([shared = m_shared, records, first, count,
                                              generation = m_generation, blockSize = m_search.blockSize()] {
            std::vector<SearchIndex::Block> blocks = SearchIndex::build(records, first, count, blockSize);
            const QMutexLocker lock(&shared->mutex);
            if (SearchIndexer *owner = shared->owner)
                QMetaObject::invokeMethod(
                    owner,
                    [owner, generation, first, blocks = std::move(blocks)]() mutable {
                        owner->arrived(generation, first, std::move(blocks));
                    },
                    Qt::QueuedConnection);
        });
    }
}

void SearchIndexer::arrived(quint64 generation, qsizetype first, std::vector<SearchIndex::Block> blocks) {
    if (generation != m_generation)
        return;
    --m_waiting;
    m_ready.emplace(first, std::move(blocks));
    takeReady();
}

void SearchIndexer::takeReady() {
    while (!m_ready.empty() && m_ready.begin()->first == m_next) {
        // An edit or a search moved the index on since the parts were started: they no longer fit.
        if (m_search.indexedCount() != m_next || m_search.records().size() != m_total) {
            ++m_generation;
            m_ready.clear();
            m_waiting = 0;
            m_timer.start();
            return;
        }
        std::vector<SearchIndex::Block> blocks = std::move(m_ready.begin()->second);
        m_ready.erase(m_ready.begin());
        for (const SearchIndex::Block &block : blocks)
            m_next += block.size();
        m_search.appendBuilt(std::move(blocks));
    }
    if (m_waiting == 0 && m_ready.empty())
        finish();
}

void SearchIndexer::finish() {
    if (m_search.buildSome(0)) {
        emit built();
    } else {
        m_timer.start();
    }
}

void SearchIndexer::buildSlice() {
    QElapsedTimer clock;
    clock.start();
    const bool done = m_search.buildSome(m_slice);
    const qint64 took = std::max<qint64>(clock.nsecsElapsed(), 1);
    m_slice =
        std::clamp(qsizetype(double(m_slice) * double(kSliceTime) / double(took)), kMinSlice, kMaxSlice);
    if (done) {
        m_timer.stop();
        emit built();
    }
}
