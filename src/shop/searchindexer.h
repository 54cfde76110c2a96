#pragma once
// Builds a product search's index as soon as the list loads: in parts on worker threads, taken in on
// the owner's thread in list order, so that the index is ready about when the lists are and painting
// and input never wait for it. Should the list be edited before a part arrives, the rest is built in
// slices from a zero-timer instead. A search meanwhile waits for the parts still out (all threads build
// them, sooner than the search could alone) and takes them in first.

#include <QObject>
#include <QTimer>
#include <memory>
#include <vector>

#include "shop/searchindex.h"

class ProductSearch;

class SearchIndexer : public QObject {
    Q_OBJECT
public:
    // search must outlive the indexer.
    explicit SearchIndexer(ProductSearch &search, QObject *parent = nullptr);
    ~SearchIndexer() override;

    // Starts building from nothing; call it when the list has loaded or been reset.
    void start();
    // The list was replaced: blocks already built for it as it loaded (or else the index of the list it
    // replaced) are kept when they differ from it only here and there. Otherwise, after a load or with
    // now set, the index is built at once on every thread; else it starts over on the workers.
    void restart(std::vector<SearchIndex::Block> &&loaded = {}, bool now = false);
    bool isBuilding() const { return m_waiting > 0 || m_timer.isActive(); }

signals:
    void built();

private:
    struct Shared;
    void takeReady();
    void waitForParts();
    void abandonParts();
    void buildSlice();

    ProductSearch &m_search;
    std::shared_ptr<Shared> m_shared;
    qsizetype m_next = 0;  // first record of the part to take in next
    qsizetype m_total = 0; // records in the list the parts are built from
    int m_waiting = 0;     // parts not yet taken in
    QTimer m_timer;
    qsizetype m_slice = 1000; // records per slice, tuned as it goes to take about kSliceTime
};
