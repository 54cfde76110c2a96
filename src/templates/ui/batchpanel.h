#pragma once
// The batch operations panel (Panel3) of the editing-management window: an operation, a category
// scope and up to three values, run over the page files of the chosen products with a moving bar.

#include "platform/platform.h"

#include <QFrame>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ShapeWidget;
class ShopModel;
class TemplateEngine;
namespace batch {
class Runner;
}

class BatchPanel : public QFrame {
    Q_OBJECT
public:
    BatchPanel(QWidget *parent, platform::Platform platform, ShopModel *shop, QString workspace);
    ~BatchPanel() override;

    // The scope list: filled once, at the window's first show.
    void fillScopes();
    void open();            // "批 量 操 作"
    void ComboBox4Change(); // operation chosen
    void Button12Click();   // "确 定": operations 1 to 8
    void Button11Click();   // "CSV 更新"
    bool isRunning() const;
    int barWidth() const;

    QComboBox *ComboBox4, *ComboBox5;
    QLabel *Label5, *Label6, *Label7;
    QLineEdit *Edit4, *Edit5, *Edit6;
    ShapeWidget *Shape1, *Shape2;
    QPushButton *Button11, *Button12, *Button13;

signals:
    // "CSV 更新" rebuilt listing files: the page editor re-reads its lists.
    void listingsRebuilt();

private:
    void reset();
    void setBar(qsizetype done, qsizetype total);
    bool startBatch(int operation);
    void finished(qsizetype counted, const QStringList &failed);
    QStringList categories() const;

    platform::Platform m_platform;
    ShopModel *m_shop;
    QString m_workspace;
    std::unique_ptr<TemplateEngine> m_engine;
    batch::Runner *m_runner;
    int m_running = 0;
};
