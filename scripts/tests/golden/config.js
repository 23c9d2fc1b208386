  function nav_item_click(oForm, sItem) {
      oForm.fcb.value = sItem;
      oForm.submit();
  }
  function form_submit(oForm) {
      var sItem = oForm.fcb ? oForm.fcb.value : "";
      if (sItem == "25" || sItem == "57") {
          if (oForm.cfpthnm.value == "") {
              alert("Please enter folder's full name.");
          }
          else {
              oForm.submit();
          }
      }
      else if (sItem == "26" || sItem == "58") {
          if (oForm.cfpthnm.value == "") {
              alert("Please enter folder's full name.");
          }
          else {
              oForm.submit();
          }
      }
      else if (sItem == "28" || sItem == "59") {
          if (oForm.calisrt.value == "") {
              alert("Please enter folder's alias.");
          }
          else if (oForm.cfpthnm.value == "") {
              alert("Please enter folder's full name.");
          }
          else {
              oForm.submit();
          }
      }
      else if (sItem == "42" || sItem == "73") {
          if (confirm(oForm.sui.options[oForm.sui.selectedIndex].value.substring(1, 25) + " is going to be deleted!")) {
              oForm.submit();
          }
      }
      else {
          oForm.submit();
      }
  }
