#pragma once
// The organise panel: product folders and stock lines that no longer belong to any product.

#include <QFrame>

class QListWidget;
class QPushButton;
struct ShopContext;

class TidyPanel : public QFrame {
    Q_OBJECT
public:
    explicit TidyPanel(QWidget *parent);
    void attach(const ShopContext &context);
    // "整 理" of the order panel.
    void organise();
    void Button24Click(); // delete the selected orphan

    QListWidget *ListBox4;
    QPushButton *Button24; // delete the selected entry
    QPushButton *Button25; // hide

private:
    void compactStore();
    void openEntry(const QString &entry);
    const ShopContext *m_context = nullptr;
};
