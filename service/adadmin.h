#pragma once
// Admin commands of the seller circle: add, list and remove ads, list reports.

#include <QHash>
#include <QString>
#include <QTextStream>
#include <optional>

class Store;

QString adAdminUsage();
// nullopt when command is none of the seller circle's; otherwise the command's exit code.
std::optional<int> runAdAdmin(Store &store, const QString &command, const QHash<QString, QString> &options,
                              QTextStream &out, QTextStream &err);
