/*
 * Builds the terms-of-use text shown in the terms window. Each list entry is one line of the text.
 * An empty QString entry makes a blank line between paragraphs, and the numbered conditions follow
 * their heading without one.
 */
#include "terms.h"

#include <QStringList>

QString termsOfUse()
{
    const QStringList lines = {
        QStringLiteral("All users of Vantrel products, including this program, must agree to the "
                       "following terms of use."),
        QString(),
        QStringLiteral("Disclaimer: Vantrel is not liable for any damages of any kind arising from "
                       "the use of its web site, its software or any of its other products."),
        QString(),
        QStringLiteral("Vantrel takes no responsibility for inaccurate or out-of-date information "
                       "on its web site or in its software."),
        QString(),
        QStringLiteral("Any material found on the Vantrel web site or in its software that "
                       "infringes the rights of others will be removed as soon as we are notified. "
                       "Please report such material to Vantrel by e-mail at "
                       "feedback@parlenta.example."),
        QString(),
        QStringLiteral("By using this program you accept these conditions:"),
        QStringLiteral("1) No part of the material may be used or reproduced, in whole or in part, "
                       "without the written permission of Vantrel."),
        QStringLiteral("2) You will not hold Vantrel liable for any damages arising from the proper "
                       "or improper use of its material."),
        QStringLiteral("3) You will not alter any information of the Vantrel web site or software "
                       "without permission."),
        QStringLiteral("4) Any commercial exploitation of the material is prohibited, and these "
                       "terms will be enforced."),
        QString(),
        QStringLiteral("Copyright \u00A9 Vantrel, https://www.parlenta.example/. All rights "
                       "reserved. All other trademarks are the property of their respective "
                       "holders."),
    };
    // join puts CR LF only between entries, never after the last one. For example, the entries
    // "A", "" and "B" become "A\r\n\r\nB", which shows as a blank line between the two.
    return lines.join(QStringLiteral("\r\n"));
}
