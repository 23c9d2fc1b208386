  function fdr_btn_click(oForm, oFormv, sItem) {
      var sValue = "";
      var sType = "";
      var sSelectItem = "Please select an item";
      var sSelectFile = "Please select a file";
      switch (sItem) {
          case 88:
              fls_btn_click_fldr_up(oForm, sItem);
              break;
          case 89:
              fls_btn_click_fldr_top(oForm, sItem);
              break;
          case 90:
              fls_btn_list_new(oForm, sItem);
              break;
          case 91:
              break;
          case 92:
              fls_btn_list_open(oForm, oFormv, sItem, sSelectItem);
              break;
          case 93:
              fls_btn_list_copy(oForm, sItem, sSelectItem);
              break;
          case 94:
              fls_btn_list_paste(oForm, sItem);
              break;
          case 95:
              fls_btn_list_rename(oForm, sItem, sSelectItem);
              break;
          case 96:
              fls_btn_list_delete(oForm, sItem, sSelectItem);
              break;
          case 97:
              fls_btn_clip_view(oForm, sItem);
              break;
          case 98:
              fls_btn_clip_clear(oForm, sItem);
              break;
          case 86:
              fdr_btn_click_download(oForm, sItem, sSelectFile);
              break;
          case 87:
              fdr_btn_click_upload(oForm, sSelectFile);
              break;
          default:
              alert("It's not supported");
      }
  }
  function fls_btn_click_fldr_up(oForm, sItem) {
      oForm.fcb.value = sItem;
      oForm.ddrlst.value = parent.frameFolderView.document.fmFolderR.ddrprnt.value;
      oForm.submit();
  }
  function fls_btn_click_fldr_top(oForm, sItem) {
      oForm.fcb.value = sItem;
      oForm.ddrlst.value = parent.frameFolderView.document.fmFolderR.ddrprnt.value;
      oForm.dfdrpr.value = "";
      oForm.submit();
  }
  function fls_btn_list_new(oForm, sItem) {
      oForm.fcb.value = sItem;
      oForm.submit();
  }
  function fls_btn_list_open(oForm, oFormv, sItem, sMsg) {
      var sValue = fdr_selected_item(sMsg);
      if (sValue == "") {
          return;
      }
      var sAccess = sValue.substr(2, 1);
      var sName = sValue;
      var sNameD = sValue;
      var nBar = sValue.indexOf("|");
      if (nBar > 0) {
          sName = sValue.substring(0, nBar);
          sNameD = sValue.substring(nBar + 1);
      }
      if (sAccess != "4" && sAccess != "5" && sAccess != "6" && sAccess != "7") {
          alert("You do not have the permission to open '" + sNameD + "'");
          return;
      }
      var sType = sValue.substr(0, 2);
      if (sType == "07" || sType == "08") {
          fls_uncheck_remain_items();
      }
      if (sType == "07") {
          oFormv.fcb.value = sItem;
          oFormv.ddrlst.value = sName;
          oFormv.submit();
      }
      else {
          oForm.fcb.value = sItem;
          oForm.ddrlst.value = sName;
          oForm.submit();
      }
  }
  function fls_btn_list_copy(oForm, sItem, sMsg) {
      var sValue = fdr_selected_items(sMsg);
      if (sValue == "") {
          return;
      }
      oForm.fcb.value = sItem;
      oForm.ddrlst.value = sValue;
      oForm.submit();
  }
  function fls_btn_list_paste(oForm, sItem) {
      oForm.fcb.value = sItem;
      oForm.submit();
  }
  function fls_btn_list_rename(oForm, sItem, sMsg) {
      var sValue = fdr_selected_item(sMsg);
      if (sValue == "") {
          return;
      }
      var sType = sValue.substr(0, 2);
      if (sType != "05" && sType != "07" && sType != "08") {
          alert(sMsg);
          return;
      }
      var sName = prompt("The current name is:" + sValue.substr(3) + "\n" + "Please enter the new name", "");
      if (sName == null || sName == "" || sName == " ") {
          alert("The new name is required");
          return;
      }
      fls_uncheck_remain_items();
      oForm.fcb.value = sItem;
      oForm.ddrlst.value = sValue;
      oForm.dnwnm.value = sName;
      oForm.submit();
  }
  function fls_btn_list_delete(oForm, sItem, sMsg) {
      var sValue = fdr_selected_items(sMsg);
      if (sValue == "") {
          return;
      }
      if (confirm("All selected file(s), folder(s) and sub-folder(s) will be deleted!")) {
          oForm.fcb.value = sItem;
          oForm.ddrlst.value = sValue;
          oForm.submit();
      }
  }
  function fls_btn_clip_view(oForm, sItem) {
      var aName = new Array("uuc", "lng", "pts", "fcb", "ut", "ui", "lf", "fcfdprn", "fcfdcrt", "fcitm");
      var aValue = new Array("0", "eng", "{PTS}", "97", "{UT}", "{UI}", "{LF}", oForm.fcfdprn.value, oForm.fcfdcrt.value, oForm.fcitm.value);
      var oLink = document.createElement("form");
      window.open("", "qvclpbd", "status=no,menubar=no,toolbar=no,locationbar=no,personalbar=no,scrollbars=yes,Width=650,Height=500");
      oLink.method = "post";
      oLink.action = "qvclpbd.exe";
      oLink.target = "qvclpbd";
      for (var i = 0; i < aName.length; i++) {
          var oField = document.createElement("input");
          oField.type = "hidden";
          oField.name = aName[i];
          oField.value = aValue[i];
          oLink.appendChild(oField);
      }
      document.body.appendChild(oLink);
      oLink.submit();
      document.body.removeChild(oLink);
  }
  function fls_btn_clip_clear(oForm, sItem) {
      oForm.fcb.value = sItem;
      oForm.submit();
  }
  function fdr_btn_click_download(oForm, sItem, sMsg) {
      var sValue = fdr_selected_item(sMsg);
      if (sValue == "") {
          return;
      }
      var sType = sValue.substr(0, 2);
      if (sType != "07" && sType != "08") {
          alert(sMsg);
          return;
      }
      oForm.fcb.value = sItem;
      oForm.ddrlst.value = sValue;
      oForm.submit();
  }
  function fdr_btn_click_upload(oForm, sMsg) {
      for (var i = 1; i <= 15; i++) {
          if (oForm.elements["file" + i].value != "") {
              oForm.submit();
              return;
          }
      }
      alert(sMsg);
  }
  function fdr_selected_item(sMsg) {
      var oList = parent.frameFolderView.document.fmFolderR;
      var sValue = "";
      if (oList.ddrlstt.value == "1") {
          if (oList.ddrlst.checked) {
              sValue = oList.ddrlst.value;
          }
      }
      else if (oList.ddrlstt.value != "0") {
          for (var i = 0; i < oList.ddrlst.length; i++) {
              if (oList.ddrlst[i].checked) {
                  sValue = oList.ddrlst[i].value;
                  break;
              }
          }
      }
      if (sValue == "" && sMsg != "") {
          alert(sMsg);
      }
      return sValue;
  }
  function fdr_selected_items(sMsg) {
      var oList = parent.frameFolderView.document.fmFolderR;
      var sValue = "";
      if (oList.ddrlstt.value == "1") {
          if (oList.ddrlst.checked) {
              sValue = oList.ddrlst.value;
          }
      }
      else if (oList.ddrlstt.value != "0") {
          for (var i = 0; i < oList.ddrlst.length; i++) {
              if (oList.ddrlst[i].checked) {
                  if (sValue != "") {
                      sValue = sValue + "|";
                  }
                  sValue = sValue + oList.ddrlst[i].value;
              }
          }
      }
      if (sValue == "" && sMsg != "") {
          alert(sMsg);
      }
      return sValue;
  }
  function fls_uncheck_remain_items() {
      var oList = parent.frameFolderView.document.fmFolderR;
      var bFirst = true;
      if (oList.ddrlstt.value == "0" || oList.ddrlstt.value == "1") {
          return;
      }
      for (var i = 0; i < oList.ddrlst.length; i++) {
          if (oList.ddrlst[i].checked) {
              if (bFirst) {
                  bFirst = false;
              }
              else {
                  oList.ddrlst[i].checked = false;
              }
          }
      }
  }
