#include "shop/searchindexer.h"

#include "shop/productsearch.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>
#include <algorithm>
#include <map>

namespace {

// Short enough that typing and painting never wait noticeably for a slice.
constexpr qint64 kSliceTime = 4'000'000; // ns
constexpr qsizetype kMinSlice = 64;
constexpr qsizetype kMaxSlice = 50'000;
// Small lists are built in slices on the owner's thread; big ones in parts of about this many records.
constexpr qsizetype kThreadedFrom = 20'000;
constexpr qsizetype kPart = 4096;

} // namespace

// What the worker threads share with the indexer, which may be gone by the time a part is done.
struct SearchIndexer::Shared {
    QMutex mutex;
    QWaitCondition partDone;
    SearchIndexer *owner = nullptr;
    quint64 generation = 0;                                    // parts of an earlier start are dropped
    std::map<qsizetype, std::vector<SearchIndex::Block>> done; // by first record
};

SearchIndexer::SearchIndexer(ProductSearch &search, QObject *parent)
    : QObject(parent), m_search(search), m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SearchIndexer::buildSlice);
}

SearchIndexer::~SearchIndexer() {
    m_search.setBeforeSearch({});
    const QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
    ++m_shared->generation;
}

void SearchIndexer::start() {
    abandonParts();
    m_timer.stop();
    const QStringList records = m_search.records(); // shares the data, so the blocks hold the same
    m_total = records.size();
    m_next = m_search.indexedCount();
    if (m_total - m_next < kThreadedFrom) {
        m_timer.start();
        return;
    }
    quint64 generation;
    {
        const QMutexLocker lock(&m_shared->mutex);
        generation = m_shared->generation;
    }
    m_search.setBeforeSearch([this] { waitForParts(); });
    const qsizetype blockSize = m_search.blockSize();
    const qsizetype part = std::max<qsizetype>(kPart / blockSize, 1) * blockSize;
    for (qsizetype first = m_next; first < m_total; first += part) {
        const qsizetype count = std::min(part, m_total - first);
        ++m_waiting;
        QThreadPool::globalInstance()->start(
            [shared = m_shared, records, first, count, generation, blockSize] {
                std::vector<SearchIndex::Block> blocks = SearchIndex::build(records, first, count, blockSize);
                const QMutexLocker lock(&shared->mutex);
                if (generation != shared->generation)
                    return;
                shared->done.emplace(first, std::move(blocks));
                shared->partDone.wakeAll();
                QMetaObject::invokeMethod(shared->owner, &SearchIndexer::takeReady, Qt::QueuedConnection);
            });
    }
}

void SearchIndexer::restart(std::vector<SearchIndex::Block> &&loaded, bool now) {
    const bool building = isBuilding();
    abandonParts();
    m_timer.stop();
    const bool fromLoad = !loaded.empty();
    if (fromLoad || building) // a part-built index belongs to some earlier list
        m_search.reset();
    if (fromLoad)
        m_search.appendBuilt(std::move(loaded));
    if (m_search.catchUp()) {
        emit built();
        return;
    }
    m_search.reset();
    if (fromLoad || now) {
        // A load or an import is waited for anyway, and its index is wanted with the lists: here the
        // blocks did not line up (sets whose items take turns) or the list is a new one, so it is built
        // now, on every thread.
        m_search.completeIndex();
        emit built();
        return;
    }
    start();
}

void SearchIndexer::abandonParts() {
    {
        const QMutexLocker lock(&m_shared->mutex);
        ++m_shared->generation;
        m_shared->done.clear();
    }
    m_waiting = 0;
    m_search.setBeforeSearch({});
}

// Called by a search: the parts still out are done sooner by all threads than by the search alone.
void SearchIndexer::waitForParts() {
    {
        const QMutexLocker lock(&m_shared->mutex);
        while (qsizetype(m_shared->done.size()) < m_waiting)
            m_shared->partDone.wait(&m_shared->mutex);
    }
    takeReady();
}

void SearchIndexer::takeReady() {
    if (m_waiting == 0)
        return;
    std::vector<std::vector<SearchIndex::Block>> parts;
    {
        const QMutexLocker lock(&m_shared->mutex);
        for (qsizetype next = m_next; !m_shared->done.empty() && m_shared->done.begin()->first == next;) {
            parts.push_back(std::move(m_shared->done.begin()->second));
            m_shared->done.erase(m_shared->done.begin());
            for (const SearchIndex::Block &block : parts.back())
                next += block.size();
        }
    }
    for (std::vector<SearchIndex::Block> &blocks : parts) {
        // An edit moved the index on since the parts were started: they no longer fit.
        if (m_search.indexedCount() != m_next || m_search.records().size() != m_total) {
            abandonParts();
            m_timer.start();
            return;
        }
        for (const SearchIndex::Block &block : blocks)
            m_next += block.size();
        m_search.appendBuilt(std::move(blocks));
        --m_waiting;
    }
    if (m_waiting == 0) {
        m_search.setBeforeSearch({});
        if (m_search.buildSome(0))
            emit built();
        else
            m_timer.start();
    }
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
