// The editing-management window's CSV cell panel, batch address panel and the default settings' editors.

#include "shared/ui/stringgrid.h"
#include "templates/ui/editmanager.h"
#include "templates/ui/editmanagerpanels.h"
#include "templates/ui/settingspanels.h"
#include "templates/ui/templateeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {}

// StringGrid1 must exist before this runs, because its signal is connected here. The panels hide
// themselves only on cancel; the handlers connected here decide whether OK closes them.
void TForm4::buildDialogs() {
    Panel5 = new CsvCellPanel(this);
    Panel8 = new BatchAddressPanel(this);
    connect(Panel5, &CsvCellPanel::accepted, this, &TForm4::Button18Click);
    connect(Panel8, &BatchAddressPanel::folderClicked, this, &TForm4::Button22Click);
    connect(Panel8, &BatchAddressPanel::generateClicked, this, &TForm4::Button23Click);
    connect(StringGrid1, &StringGrid::cellDoubleClicked, this, &TForm4::StringGrid1DblClick);
}

// Grid row 0 is the header with the column numbers; group row r is grid row r + 1.
void TForm4::StringGrid1DblClick(int gridRow, int column) {
    const qsizetype row = gridRow - 1;
    // Rows may differ in length, so the column is checked against its own row. A double click on
    // the header gives row -1 and ends here.
    if (m_openKind != 3 || row < 0 || row >= m_csv.rows().size() || column >= m_csv.rows().at(row).size())
        return;
    Panel5->open(int(row), column, m_csv.rows().at(row).at(column));
}

void TForm4::Button18Click() {
    const QString text = Panel5->cellText();
    // The grid follows only when the table took the value, so the two stay alike. The grid takes
    // the column first and counts its header: table row 2, column 1 is grid cell (1, 3).
    if (m_csv.setCell(Panel5->row, Panel5->column, text))
        StringGrid1->setCell(Panel5->column, Panel5->row + 1, text);
    Panel5->hide();
}

void TForm4::Button22Click() {
    const QString folder = m_platform.dialogs->chooseFolder(this, QStringLiteral("选择一个文件夹"), m_folder);
    if (!folder.isEmpty())
        Panel8->showFolder(folder);
}

void TForm4::Button23Click() {
    const auto lines = editcmd::batchAddressLines(Panel8->folder, Panel8->files(), Panel8->addresses());
    // On a mismatch the panel stays open, so the typed addresses can be corrected.
    if (!lines) {
        m_platform.dialogs->information(this, QStringLiteral("映射地址数量与图片数量不一致！"));
        return;
    }
    Panel8->hide();
    m_editor->setLines(m_editor->lines() + *lines);
}

// Rows up to Handlers are cast straight to SettingsPanel::Item, so the list's order must match
// that enum.
void TForm4::openSetting(int row) {
    // Only the receipt settings choose a printer; the others are plain lists and files.
    if (row == SettingsPanel::Receipt && (m_platform.printers->names().isEmpty())) {
        m_platform.dialogs->information(this, platform::Printers::noPrinterText());
        return;
    }
    if (row <= SettingsPanel::Handlers)
        Panel1->open(SettingsPanel::Item(row));
    else if (row == 6)
        Panel7->open();
    else
        Panel13->open();
}
