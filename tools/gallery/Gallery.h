#pragma once
// The gallery's registry: each area adds its views from its own pages/<area>.cpp file.
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace mavrel::gallery {

struct View {
    QString area;
    QString name;   // unique; also the file name stem
    QSize size;     // the widget is resized to this before it is rendered
    std::function<QWidget*()> make;
    // What is wrong with the rendered view (a page left blank), or nothing; a fault fails the run.
    std::function<QString(QWidget*)> check = {};
};

// Adds a view; returns a value so that a file can register at static initialisation:
//   static const bool registered = mavrel::gallery::add({...});
bool add(View view);
const std::vector<View>& views();

} // namespace mavrel::gallery
