#pragma once
// Result codes of the data layer, shown to the operator by TPublicObject::DoTRSI.

enum TRSI : int {
    RSI_M_OK = 0,
    RSI_M_Notfind = 1, // no such object
    RSI_M_NoPower = 2, // no right
    RSI_M_NotExist = 3, // the row is not there (deleted or changed meanwhile)
    RSI_M_DataBaseErr = 4, // database error
    RSI_M_Exist = 5, // a unique value is already taken
    RSI_M_NoUser = 6, // no such login user
    MSI_M_PasswordErr = 7, // wrong password
    RSI_M_Other = 8, // any other error; details are in the log
    RSI_M_Changed = 9, // another workstation changed the row since it was read
};
