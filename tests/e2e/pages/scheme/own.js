ran.push('file');
