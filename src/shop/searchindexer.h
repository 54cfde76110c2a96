#pragma once
// Builds a product search's index a slice at a time from a zero-timer, so that the index is complete
// soon after the list loads while painting and input go on between the slices.

#include <QObject>
#include <QTimer>

class ProductSearch;

class SearchIndexer : public QObject {
    Q_OBJECT
public:
    // search must outlive the indexer.
    explicit SearchIndexer(ProductSearch &search, QObject *parent = nullptr);

    // Starts building, or goes on; call it when the list has loaded or been reset.
    void start();
    bool isBuilding() const { return m_timer.isActive(); }

signals:
    void built();

private:
    void buildSlice();

    ProductSearch &m_search;
    QTimer m_timer;
    qsizetype m_slice = 1000; // records per slice, tuned as it goes to take about kSliceTime
};
